#pragma once

#include "capture/AudioData.h"
#include "capture/AudioFormat.h"

#include <QByteArray>

struct SwrContext;

// Turns the blocks of one sound stream, whatever their PCM layout, into one interleaved target
// format (sample type, channel count and rate). The resampler keeps its state across blocks,
// so one converter serves one stream.
class AudioSampleConverter
{
public:
    explicit AudioSampleConverter(const AudioFormat& target);
    ~AudioSampleConverter();

    AudioSampleConverter(const AudioSampleConverter&) = delete;
    AudioSampleConverter& operator=(const AudioSampleConverter&) = delete;

    const AudioFormat& target() const { return m_target; }
    // Appends the block's sound in the target format to out; false when the block's own fields
    // describe a layout that cannot be read (the block is then dropped whole).
    bool convert(const AudioData& block, QByteArray* out);
    // Appends what the resampler still holds, at the end of the stream.
    void flush(QByteArray* out);

private:
    bool prepare(const AudioFormat& input, int avInputFormat);
    void release();
    int targetFrameBytes() const;

    AudioFormat m_target;
    AudioFormat m_input;
    int m_avInputFormat = -1;
    SwrContext* m_swr = nullptr;
};
