/*
 * Converts a track header to and from its JSON and binary forms. The JSON form nests the values
 * under screen and recording and carries no magic, point count or reserved words, which keep their
 * defaults on reading. The binary form is a plain run of fields that writeBinary and readBinary
 * must handle in the same order and widths. The byte order and the error state belong to the
 * caller's stream.
 */
#include "project/MouseTrackHeader.h"

#include "project/MouseTrackJsonValues.h"

#include <QDataStream>
#include <QJsonArray>

namespace MouseTrack {

namespace {

QJsonArray pair(qint32 first, qint32 second)
{
    return QJsonArray{first, second};
}

// Both values of an array of at least two; anything else leaves them as they are.
void readPair(const QJsonValue& value, qint32& first, qint32& second)
{
    const QJsonArray array = value.toArray();
    if (array.size() < 2)
        return;
    // An element that is not a fitting whole number becomes 0 by itself, so [1920, "x"] reads as
    // 1920 and 0.
    first = JsonValues::integer<qint32>(array.at(0), 0);
    second = JsonValues::integer<qint32>(array.at(1), 0);
}

} // namespace

QJsonObject MouseTrackHeader::toJson() const
{
    QJsonObject screen;
    screen.insert(QStringLiteral("index"), screenIndex);
    screen.insert(QStringLiteral("offset"), pair(x, y));
    screen.insert(QStringLiteral("size"), pair(width, height));
    QJsonObject recording;
    recording.insert(QStringLiteral("startTime"), startTime);
    recording.insert(QStringLiteral("duration"), duration);
    QJsonObject object;
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("screen"), screen);
    object.insert(QStringLiteral("recording"), recording);
    return object;
}

MouseTrackHeader MouseTrackHeader::fromJson(const QJsonObject& object)
{
    MouseTrackHeader header;
    header.version = JsonValues::integer<quint16>(object.value(QStringLiteral("version")), kVersion);
    // A missing screen object turns into an empty one, so the index falls back to 0 and the pairs
    // keep their zeros.
    const QJsonObject screen = object.value(QStringLiteral("screen")).toObject();
    header.screenIndex = JsonValues::integer<quint16>(screen.value(QStringLiteral("index")), 0);
    readPair(screen.value(QStringLiteral("offset")), header.x, header.y);
    readPair(screen.value(QStringLiteral("size")), header.width, header.height);
    const QJsonObject recording = object.value(QStringLiteral("recording")).toObject();
    // Fractions are cut rather than rejected, so 1500.7 reads as 1500.
    header.startTime = JsonValues::truncatedNumber(recording.value(QStringLiteral("startTime")));
    header.duration = JsonValues::truncatedNumber(recording.value(QStringLiteral("duration")));
    return header;
}

void MouseTrackHeader::writeBinary(QDataStream& stream) const
{
    // The widths add up to kBinarySize: 4 + 2 + 2 + four times 4 + 8 + 8 + 4, then 16 for the
    // reserved words, makes 60.
    stream << magic << version << screenIndex << x << y << width << height << startTime
           << duration << pointCount;
    for (qint32 word : reserved)
        stream << word;
}

MouseTrackHeader MouseTrackHeader::readBinary(QDataStream& stream)
{
    MouseTrackHeader header;
    stream >> header.magic >> header.version >> header.screenIndex >> header.x >> header.y
        >> header.width >> header.height >> header.startTime >> header.duration
        >> header.pointCount;
    for (qint32& word : header.reserved)
        stream >> word;
    return header;
}

} // namespace MouseTrack
