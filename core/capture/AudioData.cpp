/*
 * Counts the whole frames in a block of PCM bytes, giving 0 for an empty block or a format below
 * one byte per frame.
 */
#include "capture/AudioData.h"

namespace {
const int kAudioDataMetaType = qRegisterMetaType<AudioData>("AudioData");
}

int AudioData::framesInBytes(qsizetype byteCount, int channels, int bitsPerSample)
{
    Q_UNUSED(kAudioDataMetaType);
    const qint64 bytesPerFrame = qint64(channels) * (bitsPerSample / 8);
    if (bytesPerFrame < 1 || byteCount <= 0)
        return 0;
    // A partial frame is not counted: 10 bytes of 16-bit stereo give 2.
    return int(byteCount / bytesPerFrame);
}

void AudioData::updateSampleCount()
{
    sampleCount = framesInBytes(data.size(), channels, bitsPerSample);
}
