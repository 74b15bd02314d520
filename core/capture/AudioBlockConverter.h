#pragma once

#include "capture/AudioData.h"
#include "capture/AudioFormat.h"

#include <QByteArray>

#include <span>

// Turns the buffers of one delivery of sound into the bytes of one interleaved block.
class AudioBlockConverter
{
public:
    struct Buffer
    {
        const void* data = nullptr;
        qsizetype size = 0;
    };

    struct Result
    {
        QByteArray bytes;
        bool convertedFromPlanar = false;
    };

    // Planar input of two or more channels (one buffer per channel, all of one size) is
    // interleaved; anything else is the buffers' bytes in order. An inconsistent planar
    // layout gives no bytes. Channels without a buffer come out silent.
    static Result convert(std::span<const Buffer> buffers, const AudioFormat& format);

    // One buffer per channel, all of one size, interleaved into frames of that many channels;
    // empty when the planes disagree. Channels without a buffer come out silent.
    static QByteArray interleave(std::span<const Buffer> planes, int channels, int sampleBytes);

    // A block of those bytes in that format, stamped timestampMs; always interleaved.
    static AudioData makeBlock(const QByteArray& bytes, const AudioFormat& format, qint64 timestampMs);
};
