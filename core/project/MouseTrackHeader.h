#pragma once

#include <QJsonObject>
#include <QtGlobal>

#include <array>

class QDataStream;

namespace MouseTrack {

// What a track says about itself and its screen; 60 bytes in the binary form.
struct MouseTrackHeader
{
    static constexpr qint32 kMagic = 0x555A5544; // the bytes "DUZU" in little-endian order
    static constexpr quint16 kVersion = 1;
    static constexpr int kBinarySize = 60;

    qint32 magic = kMagic;
    quint16 version = kVersion;
    quint16 screenIndex = 0;
    qint32 x = 0;          // screen's left edge, desktop coordinates
    qint32 y = 0;          // screen's top edge, desktop coordinates
    qint32 width = 0;      // physical pixels
    qint32 height = 0;     // physical pixels
    qint64 startTime = 0;  // wall clock at the recording start, ms since the epoch (UTC)
    qint64 duration = 0;   // last point's t minus the first's
    qint32 pointCount = 0;
    std::array<qint32, 4> reserved = {};

    QJsonObject toJson() const;
    static MouseTrackHeader fromJson(const QJsonObject& object);
    void writeBinary(QDataStream& stream) const;
    static MouseTrackHeader readBinary(QDataStream& stream);
};

} // namespace MouseTrack
