/*
 * Resamples packed PCM into the encoder's format and queues it until it is read out as codec
 * frames, keeping count of where it falls on the timeline. setOutput comes first, because it
 * clears all state and creates the queue that setInput requires; push then needs a successful
 * setInput. Converted sound and silence both pass through write, which applies pending trims and
 * advances the placed count. position combines that count with the trims and the resampler's
 * delay, and alignTo corrects the difference from a wanted position.
 */
#include "recording/AudioSampleFifo.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace {
constexpr int kSilenceChunk = 4096;
}

AudioSampleFifo::~AudioSampleFifo()
{
    reset();
}

void AudioSampleFifo::reset()
{
    freeResampler();
    if (m_fifo) {
        av_audio_fifo_free(m_fifo);
        m_fifo = nullptr;
    }
    if (m_scratch) {
        // FFmpeg allocates the samples of all planes as one block, with its address in entry 0,
        // and the pointer array separately; the block has to go first while the array can still be
        // read.
        av_freep(&m_scratch[0]);
        av_freep(&m_scratch);
    }
    m_scratchCapacity = 0;
    m_placed = 0;
    m_trimPending = 0;
    m_widened.clear();
}

int AudioSampleFifo::inputSampleFormat(const AudioFormat& format)
{
    if (format.isFloat) {
        if (format.bitsPerSample == 32)
            return AV_SAMPLE_FMT_FLT;
        if (format.bitsPerSample == 64)
            return AV_SAMPLE_FMT_DBL;
        return AV_SAMPLE_FMT_NONE;
    }
    switch (format.bitsPerSample) {
    case 8:
        return AV_SAMPLE_FMT_U8;
    case 16:
        return AV_SAMPLE_FMT_S16;
    case 24:
    case 32:
        return AV_SAMPLE_FMT_S32;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

bool AudioSampleFifo::setOutput(int channels, int sampleFormat, int sampleRate)
{
    reset();
    m_outputChannels = channels;
    m_outputFormat = sampleFormat;
    m_outputRate = sampleRate;
    m_outputBytesPerSample = av_get_bytes_per_sample(AVSampleFormat(sampleFormat));
    m_fifo = av_audio_fifo_alloc(AVSampleFormat(sampleFormat), channels, 4096);
    return m_fifo != nullptr;
}

void AudioSampleFifo::freeResampler()
{
    swr_free(&m_resampler);
}

int AudioSampleFifo::setInput(const AudioFormat& format, Stage* failedStage)
{
    *failedStage = Stage::None;
    // The old resampler's tail has to enter the queue before the context is freed, or those
    // samples would be lost. This happens even if the new format is then refused, which leaves no
    // input set.
    flushResampler();
    freeResampler();

    const int inputFormat = inputSampleFormat(format);
    if (inputFormat == AV_SAMPLE_FMT_NONE || format.channels < 1 || format.sampleRate < 1 || !m_fifo) {
        *failedStage = Stage::Unsupported;
        return AVERROR(EINVAL);
    }
    SwrContext* resampler = swr_alloc();
    if (!resampler) {
        *failedStage = Stage::Allocate;
        return AVERROR(ENOMEM);
    }
    AVChannelLayout inputLayout;
    AVChannelLayout outputLayout;
    av_channel_layout_default(&inputLayout, format.channels);
    av_channel_layout_default(&outputLayout, m_outputChannels);
    int ret = swr_alloc_set_opts2(&resampler, &outputLayout, AVSampleFormat(m_outputFormat), m_outputRate,
                                  &inputLayout, AVSampleFormat(inputFormat), format.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    av_channel_layout_uninit(&outputLayout);
    if (ret < 0) {
        swr_free(&resampler);
        *failedStage = Stage::Options;
        return ret;
    }
    ret = swr_init(resampler);
    if (ret < 0) {
        swr_free(&resampler);
        *failedStage = Stage::Initialize;
        return ret;
    }
    // The member is set only once initialization has succeeded, so a non-null m_resampler means
    // one that can convert.
    m_resampler = resampler;
    m_input = format;
    m_input24 = !format.isFloat && format.bitsPerSample == 24;
    return 0;
}

bool AudioSampleFifo::ensureScratch(int samples)
{
    if (samples <= m_scratchCapacity)
        return true;
    if (m_scratch) {
        av_freep(&m_scratch[0]);
        av_freep(&m_scratch);
    }
    // Zeroed before allocating, so that after a failure the next call tries again instead of
    // relying on freed memory.
    m_scratchCapacity = 0;
    if (av_samples_alloc_array_and_samples(&m_scratch, nullptr, m_outputChannels, samples,
                                           AVSampleFormat(m_outputFormat), 0) < 0) {
        m_scratch = nullptr;
        return false;
    }
    m_scratchCapacity = samples;
    return true;
}

// Takes pending trims off the front and queues the rest. With 300 pending and 1024 samples, 724
// are kept; the offset is 300 * 4 * 2 = 2400 bytes for interleaved 4-byte stereo, or 1200 in each
// plane when planar.
void AudioSampleFifo::write(std::uint8_t** planes, int samples)
{
    const qint64 skipped = std::min<qint64>(m_trimPending, samples);
    m_trimPending -= skipped;
    const int kept = samples - int(skipped);
    if (kept <= 0)
        return;
    const bool planar = av_sample_fmt_is_planar(AVSampleFormat(m_outputFormat));
    const int planeCount = planar ? m_outputChannels : 1;
    const std::size_t offset = std::size_t(skipped) * m_outputBytesPerSample * (planar ? 1 : m_outputChannels);
    std::uint8_t* data[AV_NUM_DATA_POINTERS] = {};
    for (int plane = 0; plane < planeCount && plane < AV_NUM_DATA_POINTERS; ++plane)
        data[plane] = planes[plane] + offset;
    const int written = av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(data), kept);
    // Trimmed samples are not counted here: position() already fell by their number when trim was
    // called.
    if (written > 0)
        m_placed += written;
}

int AudioSampleFifo::push(const std::uint8_t* data, int frames)
{
    if (!m_resampler || !data || frames <= 0)
        return AVERROR(EINVAL);
    const std::uint8_t* input = data;
    if (m_input24) {
        // Packed little-endian 24-bit samples become the top bytes of 32-bit ones.
        const std::size_t count = std::size_t(frames) * m_input.channels;
        m_widened.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* s = data + i * 3;
            m_widened[i] = std::int32_t(std::uint32_t(s[0]) << 8 | std::uint32_t(s[1]) << 16 | std::uint32_t(s[2]) << 24);
        }
        input = reinterpret_cast<const std::uint8_t*>(m_widened.data());
    }
    const int capacity = swr_get_out_samples(m_resampler, frames);
    if (capacity < 0)
        return capacity;
    // At least one sample is asked for, so the scratch buffer exists even when no output is
    // expected.
    if (!ensureScratch(std::max(capacity, 1)))
        return AVERROR(ENOMEM);
    const std::uint8_t* inputPlanes[1] = {input};
    const int converted = swr_convert(m_resampler, m_scratch, m_scratchCapacity, inputPlanes, frames);
    if (converted < 0)
        return converted;
    write(m_scratch, converted);
    return converted;
}

void AudioSampleFifo::flushResampler()
{
    if (!m_resampler)
        return;
    // Repeats until the resampler returns nothing, since one call need not empty it.
    for (;;) {
        const int capacity = std::max(swr_get_out_samples(m_resampler, 0), 1);
        if (!ensureScratch(capacity))
            return;
        const int converted = swr_convert(m_resampler, m_scratch, m_scratchCapacity, nullptr, 0);
        if (converted <= 0)
            return;
        write(m_scratch, converted);
    }
}

void AudioSampleFifo::writeSilence(qint64 samples)
{
    if (!ensureScratch(kSilenceChunk))
        return;
    // Filled once, then reused for each chunk, as write only reads from it.
    av_samples_set_silence(m_scratch, 0, kSilenceChunk, m_outputChannels, AVSampleFormat(m_outputFormat));
    while (samples > 0) {
        const int chunk = int(std::min<qint64>(samples, kSilenceChunk));
        write(m_scratch, chunk);
        samples -= chunk;
    }
}

void AudioSampleFifo::pushSilence(qint64 samples)
{
    if (samples > 0 && m_fifo)
        writeSilence(samples);
}

void AudioSampleFifo::trim(qint64 samples)
{
    if (samples > 0)
        m_trimPending += samples;
}

// Differences within the tolerance are left alone: with a tolerance of 960, being 500 off returns
// 0. Silence also uses up pending trims, and the sum still holds. With 1000 placed, 100 to trim
// and no delay, position is 900; a target of 1200 pushes 300, of which 100 are dropped and 200
// placed, giving 1200.
qint64 AudioSampleFifo::alignTo(qint64 target, qint64 tolerance)
{
    const qint64 offset = target - position();
    if (offset > tolerance) {
        pushSilence(offset);
        return offset;
    }
    if (offset < -tolerance) {
        trim(-offset);
        return offset;
    }
    return 0;
}

int AudioSampleFifo::padTo(int frameSize)
{
    // Leftover trims are cancelled first, otherwise they would swallow the padding and leave the
    // last frame short.
    m_trimPending = 0;
    const int remainder = frameSize > 0 ? size() % frameSize : 0;
    if (remainder == 0)
        return 0;
    // With 2500 samples queued and frames of 1024, the remainder is 452 and 572 are added, making
    // 3072.
    const int added = frameSize - remainder;
    writeSilence(added);
    return added;
}

void AudioSampleFifo::setTimelineStart(qint64 samples)
{
    // Replaces the count instead of adding to it, so call it after setOutput, which zeroes it, and
    // before any sound is placed.
    m_placed = samples;
}

qint64 AudioSampleFifo::position() const
{
    // Asking for the delay in the output rate gives it in output samples, the unit of the other
    // two terms.
    const qint64 delay = m_resampler ? swr_get_delay(m_resampler, m_outputRate) : 0;
    return m_placed - m_trimPending + delay;
}

int AudioSampleFifo::size() const
{
    return m_fifo ? av_audio_fifo_size(m_fifo) : 0;
}

int AudioSampleFifo::read(AVFrame* frame, int samples)
{
    if (!m_fifo || !frame)
        return AVERROR(EINVAL);
    // The frame's buffers must already have room for this many samples. Fewer are returned when
    // the queue holds fewer, and nb_samples then gives the real count.
    const int got = av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(frame->extended_data), samples);
    if (got >= 0)
        frame->nb_samples = got;
    return got;
}
