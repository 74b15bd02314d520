/*
 * Joins the buffers of one delivery into a single byte array, weaving planar channels into frames
 * and appending other layouts as they are. convert decides from the format which applies, and
 * makeBlock wraps the bytes with the format's fields and a timestamp.
 */
#include "capture/AudioBlockConverter.h"

#include <algorithm>
#include <cstring>

AudioBlockConverter::Result AudioBlockConverter::convert(std::span<const Buffer> buffers,
                                                         const AudioFormat& format)
{
    Result result;
    // Mono has the same byte order either way, so it takes the plain path.
    if (format.isNonInterleaved && format.channels >= 2) {
        result.convertedFromPlanar = true;
        result.bytes = interleave(buffers, format.channels, format.bitsPerSample / 8);
        return result;
    }
    for (const Buffer& buffer : buffers) {
        if (buffer.data && buffer.size > 0)
            result.bytes.append(static_cast<const char*>(buffer.data), buffer.size);
    }
    return result;
}

AudioData AudioBlockConverter::makeBlock(const QByteArray& bytes, const AudioFormat& format,
                                         qint64 timestampMs)
{
    AudioData block;
    block.data = bytes;
    block.timestampMs = timestampMs;
    block.sampleRate = format.sampleRate;
    block.channels = format.channels;
    block.bitsPerSample = format.bitsPerSample;
    block.isFloat = format.isFloat;
    block.isNonInterleaved = false;
    block.updateSampleCount();
    return block;
}

QByteArray AudioBlockConverter::interleave(std::span<const Buffer> planes, int channels, int sampleBytes)
{
    if (planes.empty() || sampleBytes < 1)
        return {};
    const qsizetype planeBytes = planes[0].size;
    if (!planes[0].data || planeBytes <= 0)
        return {};
    // Rounds down: 10 bytes of 4-byte samples give 2 frames, and the last 2 bytes are left out.
    const qsizetype frames = planeBytes / sampleBytes;
    if (frames < 1)
        return {};
    for (const Buffer& plane : planes) {
        if (plane.size != planeBytes || !plane.data)
            return {};
    }
    // Starts as zeros, which remain wherever a channel has no plane; planes beyond the channel
    // count are ignored.
    QByteArray out(frames * channels * sampleBytes, '\0');
    const qsizetype used = std::min<qsizetype>(qsizetype(planes.size()), channels);
    char* target = out.data();
    for (qsizetype c = 0; c < used; ++c) {
        const char* source = static_cast<const char*>(planes[std::size_t(c)].data);
        // For 16-bit stereo, frame 1 of channel 1 lands at byte (1 * 2 + 1) * 2 = 6.
        for (qsizetype f = 0; f < frames; ++f)
            std::memcpy(target + (f * channels + c) * sampleBytes, source + f * sampleBytes,
                        std::size_t(sampleBytes));
    }
    return out;
}
