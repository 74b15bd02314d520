/*
 * Builds audio blocks whose samples are known exactly and turns bytes back into samples for
 * comparison. The int16 and float helpers fill a vector with one value, pass it through bytesOf()
 * and let block() attach the layout; samplesOf() goes the other way.
 */
#pragma once

#include "capture/AudioData.h"
#include "capture/AudioFormat.h"

#include <QByteArray>

#include <cstring>
#include <vector>

// Blocks of known samples, and the samples back out of bytes.
namespace AudioTestData {

template <typename Sample>
QByteArray bytesOf(const std::vector<Sample>& samples)
{
    // Left uninitialised because the copy below overwrites every byte.
    QByteArray bytes(qsizetype(samples.size() * sizeof(Sample)), Qt::Uninitialized);
    std::memcpy(bytes.data(), samples.data(), samples.size() * sizeof(Sample));
    return bytes;
}

template <typename Sample>
std::vector<Sample> samplesOf(const QByteArray& bytes)
{
    // Whole samples only: 7 bytes read as qint16 give 3 samples, and the odd byte is dropped.
    std::vector<Sample> samples(std::size_t(bytes.size()) / sizeof(Sample));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(Sample));
    return samples;
}

inline AudioData block(const QByteArray& bytes, int rate, int channels, int bits, bool isFloat,
                       bool planar = false)
{
    AudioData data;
    data.data = bytes;
    data.sampleRate = rate;
    data.channels = channels;
    data.bitsPerSample = bits;
    data.isFloat = isFloat;
    data.isNonInterleaved = planar;
    // Comes last, once the bytes and layout are in place.
    data.updateSampleCount();
    return data;
}

// frames frames of 48000 Hz interleaved sound, every sample the same value.
inline AudioData int16Block(qint16 value, int frames, int channels = 2)
{
    // 480 stereo frames make 960 values, which is 1920 bytes.
    return block(bytesOf(std::vector<qint16>(std::size_t(frames * channels), value)), 48000, channels, 16, false);
}

inline AudioData floatBlock(float value, int frames, int channels = 2, int rate = 48000)
{
    return block(bytesOf(std::vector<float>(std::size_t(frames * channels), value)), rate, channels, 32, true);
}

inline AudioFormat int16Stereo()
{
    return AudioFormat{48000, 2, 16, false, false};
}

inline AudioFormat floatStereo()
{
    return AudioFormat{48000, 2, 32, true, false};
}

} // namespace AudioTestData
