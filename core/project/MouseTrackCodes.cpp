/*
 * Maps the numeric codes of cursors, events and buttons to their JSON names and back through three
 * constant tables. Cursor and event names are found by position, so their order must follow the
 * enums, while button codes are bits and are stored beside their names. Unknown input in either
 * direction falls back to arrow, move or none.
 */
#include "project/MouseTrackCodes.h"

#include <array>
#include <utility>

namespace MouseTrack {

namespace {

// Position is the code plus one, because the codes start at -1: wait has code 3 and sits at index
// 4.
constexpr std::array<const char*, 17> kCursorNames = {
    "custom", "arrow", "hand", "ibeam", "wait", "cross", "size_ns", "size_we", "size_nwse",
    "size_nesw", "size_all", "no", "help", "progress", "up_arrow", "open_hand", "closed_hand",
};

constexpr std::array<const char*, 7> kEventNames = {
    "move", "down", "up", "wheel", "enter", "leave", "dblclick",
};

constexpr std::array<std::pair<qint8, const char*>, 5> kButtonNames = {{
    {MouseButton_Left, "left"},
    {MouseButton_Right, "right"},
    {MouseButton_Middle, "middle"},
    {MouseButton_X1, "x1"},
    {MouseButton_X2, "x2"},
}};

} // namespace

QString cursorTypeName(int code)
{
    // The range check must come before the lookup, since the table is indexed without a bounds
    // check.
    if (code < CursorType_Custom || code > CursorType_ClosedHand)
        code = CursorType_Arrow;
    return QString::fromLatin1(kCursorNames[size_t(code + 1)]);
}

qint8 cursorTypeFromName(const QString& name)
{
    for (size_t i = 0; i < kCursorNames.size(); ++i) {
        if (name == QLatin1String(kCursorNames[i]))
            return qint8(int(i) - 1);
    }
    // An older name of the busy-but-usable cursor.
    if (name == QLatin1String("app_starting"))
        return CursorType_Progress;
    return CursorType_Arrow;
}

QString eventTypeName(int code)
{
    if (code < 0 || code >= int(kEventNames.size()))
        code = MouseEvent_Move;
    return QString::fromLatin1(kEventNames[size_t(code)]);
}

qint8 eventTypeFromName(const QString& name)
{
    for (size_t i = 0; i < kEventNames.size(); ++i) {
        if (name == QLatin1String(kEventNames[i]))
            return qint8(i);
    }
    return MouseEvent_Move;
}

QString buttonName(int code)
{
    // The whole value is compared, not its bits, so a combination such as 3 (left and right) gives
    // "none".
    for (const auto& [value, text] : kButtonNames) {
        if (value == code)
            return QString::fromLatin1(text);
    }
    return QStringLiteral("none");
}

qint8 buttonFromName(const QString& name)
{
    for (const auto& [value, text] : kButtonNames) {
        if (name == QLatin1String(text))
            return value;
    }
    return MouseButton_None;
}

} // namespace MouseTrack
