#pragma once

#include "capture/AudioFormat.h"

#include <QtGlobal>

#include <cstdint>
#include <vector>

struct AVAudioFifo;
struct AVFrame;
struct SwrContext;

// Sound on its way into an encoder: blocks of packed PCM in any supported format are
// converted by the resampler into the encoder's format and rate and kept until whole codec
// frames can be taken. Counts are those the resampler really returns. position() is where
// the next input sample lands on the file's timeline, so gaps can be filled with silence and
// surplus trimmed.
class AudioSampleFifo
{
public:
    enum class Stage {
        None,
        Unsupported, // no packed sample format for these bits
        Allocate,
        Options,
        Initialize,
    };

    AudioSampleFifo() = default;
    ~AudioSampleFifo();
    AudioSampleFifo(const AudioSampleFifo&) = delete;
    AudioSampleFifo& operator=(const AudioSampleFifo&) = delete;

    // The encoder side; sampleFormat is an AVSampleFormat. False when out of memory.
    bool setOutput(int channels, int sampleFormat, int sampleRate);
    // Builds the resampler for packed input of this format. What the previous resampler still
    // holds is placed first. Returns 0 or a negative FFmpeg code, with the failed stage.
    int setInput(const AudioFormat& format, Stage* failedStage);
    bool hasInput() const { return m_resampler != nullptr; }

    // Converts whole frames of packed input; returns the samples placed or a negative code.
    int push(const std::uint8_t* data, int frames);
    void pushSilence(qint64 samples);
    // Drops the next samples that would be placed.
    void trim(qint64 samples);
    // Moves position() to target with silence or trimming when it is off by more than
    // tolerance; returns the samples added (negative: trimmed).
    qint64 alignTo(qint64 target, qint64 tolerance);
    // Places what the resampler still holds.
    void flushResampler();
    // Adds silence up to a whole multiple of frameSize; returns the samples added.
    int padTo(int frameSize);

    // The first samples of the timeline are taken by something else (the codec's priming):
    // the first sample placed lands after them.
    void setTimelineStart(qint64 samples);
    qint64 position() const;
    int size() const;
    // Takes samples into the frame's buffers (nb_samples is set); returns the count or a code.
    int read(AVFrame* frame, int samples);
    int outputRate() const { return m_outputRate; }
    int outputBytesPerSample() const { return m_outputBytesPerSample; }
    int outputChannels() const { return m_outputChannels; }
    void reset();

    // The packed FFmpeg sample format for this input (8-bit is unsigned), or -1 for none.
    static int inputSampleFormat(const AudioFormat& format);

private:
    void freeResampler();
    bool ensureScratch(int samples);
    void write(std::uint8_t** planes, int samples);
    void writeSilence(qint64 samples);

    SwrContext* m_resampler = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    AudioFormat m_input;
    bool m_input24 = false; // packed 24-bit, widened to 32 before the resampler
    std::vector<std::int32_t> m_widened;
    int m_outputChannels = 0;
    int m_outputFormat = -1;
    int m_outputRate = 0;
    int m_outputBytesPerSample = 0;
    std::uint8_t** m_scratch = nullptr;
    int m_scratchCapacity = 0;
    qint64 m_placed = 0; // timeline samples taken so far, silence included
    qint64 m_trimPending = 0;
};
