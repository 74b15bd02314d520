/*
 * Converts one pointer sample to and from a JSON object and an 18-byte binary record. The JSON
 * form leaves out button, wheel and visibility at their defaults, and fromJson restores those by
 * starting from a default point. Of the flags, only visibility has a JSON key. The binary form
 * keeps all the fields in declaration order.
 */
#include "project/MouseTrackPoint.h"

#include "project/MouseTrackJsonValues.h"

#include <QDataStream>

namespace MouseTrack {

QJsonObject MouseTrackPoint::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("t"), t);
    object.insert(QStringLiteral("x"), x);
    object.insert(QStringLiteral("y"), y);
    object.insert(QStringLiteral("cursor"), cursorTypeName(cursorType));
    object.insert(QStringLiteral("event"), eventTypeName(eventType));
    if (button != 0)
        object.insert(QStringLiteral("button"), buttonName(button));
    if (wheel != 0)
        object.insert(QStringLiteral("wheel"), wheel);
    if (!(flags & kFlagVisible))
        object.insert(QStringLiteral("visible"), false);
    return object;
}

MouseTrackPoint MouseTrackPoint::fromJson(const QJsonObject& object)
{
    MouseTrackPoint point;
    point.t = JsonValues::truncatedNumber(object.value(QStringLiteral("t")));
    // Only the low 16 bits survive: 65535 reads as -1 and 70000 as 4464.
    point.x = JsonValues::low16Bits(object.value(QStringLiteral("x")));
    point.y = JsonValues::low16Bits(object.value(QStringLiteral("y")));
    point.cursorType = cursorTypeFromName(object.value(QStringLiteral("cursor")).toString());
    point.eventType = eventTypeFromName(object.value(QStringLiteral("event")).toString());
    const QJsonValue button = object.value(QStringLiteral("button"));
    if (!button.isUndefined())
        point.button = buttonFromName(button.toString());
    const QJsonValue wheel = object.value(QStringLiteral("wheel"));
    if (!wheel.isUndefined())
        point.wheel = JsonValues::low16Bits(wheel);
    const QJsonValue visible = object.value(QStringLiteral("visible"));
    // A default point is visible, so a missing key changes nothing. A present value other than a
    // JSON true, including null or 1, clears the bit.
    if (!visible.isUndefined() && !(visible.isBool() && visible.toBool()))
        point.flags &= quint8(~kFlagVisible);
    return point;
}

void MouseTrackPoint::writeBinary(QDataStream& stream) const
{
    // Copies, not references: the members are packed and may sit unaligned.
    stream << qint64(t) << qint16(x) << qint16(y) << qint8(cursorType) << qint8(eventType)
           << qint8(button) << qint16(wheel) << quint8(flags);
}

MouseTrackPoint MouseTrackPoint::readBinary(QDataStream& stream)
{
    // The stream operators take references, which cannot bind to packed members, so the values go
    // through ordinary locals.
    qint64 time = 0;
    qint16 px = 0, py = 0, wheelStep = 0;
    qint8 cursor = 0, event = 0, pressedButton = 0;
    quint8 flagBits = 0;
    stream >> time >> px >> py >> cursor >> event >> pressedButton >> wheelStep >> flagBits;
    // The initializer is positional and must follow the member order of the struct. After a short
    // read the point is still built, so the caller has to look at the stream status.
    return MouseTrackPoint {time, px, py, cursor, event, pressedButton, wheelStep, flagBits};
}

} // namespace MouseTrack
