/*
 * Turns the name of an X cursor into one of the editor's cursor codes by scanning a fixed table
 * from the top, with the arrow as the answer for a name the table lacks.
 */
#include "project/linux/X11CursorNames.h"

#include "project/MouseTrackCodes.h"

#include <utility>

namespace MouseTrack {

namespace {

// Several names share one code because cursor fonts, themes and toolkits name the same shape
// differently. Each name stands here once, so the order of the rows does not affect the result.
constexpr std::pair<const char*, CursorType> kNames[] = {
    {"xterm", CursorType_IBeam},
    {"text", CursorType_IBeam},
    {"ibeam", CursorType_IBeam},
    {"vertical-text", CursorType_IBeam},
    {"hand", CursorType_Hand},
    {"hand1", CursorType_Hand},
    {"hand2", CursorType_Hand},
    {"pointer", CursorType_Hand},
    {"pointing_hand", CursorType_Hand},
    {"openhand", CursorType_OpenHand},
    {"grab", CursorType_OpenHand},
    {"closedhand", CursorType_ClosedHand},
    {"grabbing", CursorType_ClosedHand},
    {"crosshair", CursorType_Cross},
    {"cross", CursorType_Cross},
    {"tcross", CursorType_Cross},
    {"cross_reverse", CursorType_Cross},
    {"not-allowed", CursorType_No},
    {"forbidden", CursorType_No},
    {"no-drop", CursorType_No},
    {"dnd-no-drop", CursorType_No},
    {"circle", CursorType_No},
    {"crossed_circle", CursorType_No},
    {"ew-resize", CursorType_SizeWE},
    {"col-resize", CursorType_SizeWE},
    {"e-resize", CursorType_SizeWE},
    {"w-resize", CursorType_SizeWE},
    {"sb_h_double_arrow", CursorType_SizeWE},
    {"h_double_arrow", CursorType_SizeWE},
    {"size_hor", CursorType_SizeWE},
    {"split_h", CursorType_SizeWE},
    {"left_side", CursorType_SizeWE},
    {"right_side", CursorType_SizeWE},
    {"ns-resize", CursorType_SizeNS},
    {"row-resize", CursorType_SizeNS},
    {"n-resize", CursorType_SizeNS},
    {"s-resize", CursorType_SizeNS},
    {"sb_v_double_arrow", CursorType_SizeNS},
    {"v_double_arrow", CursorType_SizeNS},
    {"size_ver", CursorType_SizeNS},
    {"split_v", CursorType_SizeNS},
    {"top_side", CursorType_SizeNS},
    {"bottom_side", CursorType_SizeNS},
    {"double_arrow", CursorType_SizeNS},
    {"left_ptr", CursorType_Arrow},
    {"default", CursorType_Arrow},
};

} // namespace

int X11CursorNames::cursorType(const QByteArray& name)
{
    // The whole name has to match, case included: hand2 stops at the seventh row with
    // CursorType_Hand, while Hand2 or hand3 runs through the table.
    for (const auto& [text, code] : kNames) {
        if (name == text)
            return code;
    }
    // An empty name, as an unnamed cursor has, ends here too.
    return CursorType_Arrow;
}

} // namespace MouseTrack
