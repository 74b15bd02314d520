#pragma once

#include "project/MouseTrackCodes.h"

#include <QJsonObject>
#include <QtGlobal>

class QDataStream;

namespace MouseTrack {

// One pointer sample. Packed, so in memory it has the layout of the 18-byte file record.
#pragma pack(push, 1)
struct MouseTrackPoint
{
    static constexpr quint8 kFlagVisible = 0x01;
    static constexpr quint8 kFlagButtonHeld = 0x02;
    static constexpr int kBinarySize = 18;

    qint64 t = 0;          // ms from the start of the recording, pauses left out
    qint16 x = 0;          // physical pixels from the screen's top-left corner
    qint16 y = 0;
    qint8 cursorType = 0;  // CursorType
    qint8 eventType = 0;   // MouseEventType
    qint8 button = 0;      // MouseButton of a down or up event
    qint16 wheel = 0;
    quint8 flags = kFlagVisible;

    QJsonObject toJson() const;
    static MouseTrackPoint fromJson(const QJsonObject& object);
    void writeBinary(QDataStream& stream) const;
    static MouseTrackPoint readBinary(QDataStream& stream);
};
#pragma pack(pop)

static_assert(sizeof(MouseTrackPoint) == MouseTrackPoint::kBinarySize);

} // namespace MouseTrack
