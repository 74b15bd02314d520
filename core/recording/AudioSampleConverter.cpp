/*
 * Converts PCM blocks to one interleaved target format through a resampler built on demand.
 * convert checks a block's fields, copies the data straight through when it already has the target
 * format, and otherwise has prepare build or reuse the resampler before appending its output. The
 * resampler can hold back samples between calls, so flush has to follow the last block. Both
 * methods append to the caller's array and leave its earlier contents in place.
 */
#include "recording/AudioSampleConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <cstring>
#include <vector>

namespace {

constexpr int kMaxChannels = 32;

// 24-bit sound has no FFmpeg sample format: it is widened to 32 bits first. 8-bit PCM is
// unsigned, as PulseAudio and WAV define it.
AVSampleFormat sampleFormatFor(int bitsPerSample, bool isFloat, bool planar)
{
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    if (isFloat) {
        if (bitsPerSample == 32)
            format = AV_SAMPLE_FMT_FLT;
        else if (bitsPerSample == 64)
            format = AV_SAMPLE_FMT_DBL;
    } else if (bitsPerSample == 8) {
        format = AV_SAMPLE_FMT_U8;
    } else if (bitsPerSample == 16) {
        format = AV_SAMPLE_FMT_S16;
    } else if (bitsPerSample == 24 || bitsPerSample == 32) {
        format = AV_SAMPLE_FMT_S32;
    }
    if (format != AV_SAMPLE_FMT_NONE && planar)
        format = av_get_planar_sample_fmt(format);
    return format;
}

QByteArray widen24To32(const char* data, qsizetype samples)
{
    QByteArray wide(samples * 4, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    char* out = wide.data();
    for (qsizetype i = 0; i < samples; ++i, in += 3, out += 4) {
        // The three little-endian bytes become the top bytes, so the sign bit lands in bit 31 and
        // the lowest byte is zero: 01 02 83 gives 0x83020100, the old value times 256.
        const quint32 value = (quint32(in[0]) << 8) | (quint32(in[1]) << 16) | (quint32(in[2]) << 24);
        std::memcpy(out, &value, 4);
    }
    return wide;
}

} // namespace

AudioSampleConverter::AudioSampleConverter(const AudioFormat& target)
    : m_target(target)
{
    // Output is written through a single destination pointer, so the target has to be interleaved;
    // the flag also counts when convert compares an input with the target.
    m_target.isNonInterleaved = false;
}

AudioSampleConverter::~AudioSampleConverter()
{
    release();
}

int AudioSampleConverter::targetFrameBytes() const
{
    return m_target.channels * (m_target.bitsPerSample / 8);
}

bool AudioSampleConverter::convert(const AudioData& block, QByteArray* out)
{
    const int channels = block.channels;
    const int bits = block.bitsPerSample;
    if (channels < 1 || channels > kMaxChannels || block.sampleRate < 1 || bits % 8 != 0)
        return false;
    // One channel has the same bytes either way, so planar mono is treated as interleaved and can
    // still match the target.
    const bool planar = block.isNonInterleaved && channels > 1;
    const AVSampleFormat avFormat = sampleFormatFor(bits, block.isFloat, planar);
    if (avFormat == AV_SAMPLE_FMT_NONE)
        return false;

    // A depth of 0 passes the modulo test but has no sample format, so it has already returned and
    // this divisor is at least 1. 1920 bytes of 16-bit stereo give 1920 / 4 = 480 frames.
    const qsizetype frameBytes = qsizetype(channels) * (bits / 8);
    const qsizetype frames = block.data.size() / frameBytes;
    // Planes of unequal length cannot be told apart; an interleaved tail is a torn frame.
    if (planar && block.data.size() % frameBytes != 0)
        return false;
    if (frames == 0)
        return true;

    const AudioFormat input{block.sampleRate, channels, bits, block.isFloat, planar};
    if (input == m_target) {
        out->append(block.data.constData(), frames * frameBytes);
        return true;
    }
    if (!prepare(input, avFormat))
        return false;

    QByteArray widened;
    const char* samples = block.data.constData();
    if (bits == 24) {
        widened = widen24To32(samples, frames * channels);
        samples = widened.constData();
    }
    // The size comes from the FFmpeg format, not from bits: 24-bit planes are already widened to 4
    // bytes a sample here. 480 frames of planar 16-bit sound put the second plane 960 bytes in.
    const qsizetype planeBytes = frames * av_get_bytes_per_sample(avFormat);
    std::vector<const uint8_t*> planes;
    for (int c = 0; c < (planar ? channels : 1); ++c)
        planes.push_back(reinterpret_cast<const uint8_t*>(samples) + c * planeBytes);

    // This is an upper bound that includes samples held from earlier blocks. The array grows by it
    // and is cut back to the real count after the conversion; on an error it returns to its old
    // length.
    const int capacity = swr_get_out_samples(m_swr, int(frames));
    if (capacity < 0)
        return false;
    const qsizetype start = out->size();
    out->resize(start + qsizetype(capacity) * targetFrameBytes());
    auto* destination = reinterpret_cast<uint8_t*>(out->data() + start);
    const int converted = swr_convert(m_swr, &destination, capacity, planes.data(), int(frames));
    out->resize(start + qsizetype(qMax(converted, 0)) * targetFrameBytes());
    return converted >= 0;
}

void AudioSampleConverter::flush(QByteArray* out)
{
    if (!m_swr)
        return;
    const int capacity = swr_get_out_samples(m_swr, 0);
    if (capacity <= 0)
        return;
    const qsizetype start = out->size();
    out->resize(start + qsizetype(capacity) * targetFrameBytes());
    auto* destination = reinterpret_cast<uint8_t*>(out->data() + start);
    // Null input with a count of 0 tells the resampler that the stream has ended, so it gives up
    // its buffered tail.
    const int converted = swr_convert(m_swr, &destination, capacity, nullptr, 0);
    out->resize(start + qsizetype(qMax(converted, 0)) * targetFrameBytes());
}

bool AudioSampleConverter::prepare(const AudioFormat& input, int avInputFormat)
{
    // Reusing the context keeps the filter history, so consecutive blocks of one format join
    // without a break.
    if (m_swr && input == m_input && avInputFormat == m_avInputFormat)
        return true;
    release();
    const AVSampleFormat outFormat = sampleFormatFor(m_target.bitsPerSample, m_target.isFloat, false);
    // A 24-bit target would make the resampler write 4-byte samples while targetFrameBytes counts
    // 3, so the buffer sizes would disagree.
    if (outFormat == AV_SAMPLE_FMT_NONE || m_target.bitsPerSample == 24 || m_target.channels < 1
        || m_target.channels > kMaxChannels || m_target.sampleRate < 1)
        return false;

    AVChannelLayout inLayout;
    AVChannelLayout outLayout;
    av_channel_layout_default(&inLayout, input.channels);
    av_channel_layout_default(&outLayout, m_target.channels);
    int result = swr_alloc_set_opts2(&m_swr, &outLayout, outFormat, m_target.sampleRate, &inLayout,
                                     AVSampleFormat(avInputFormat), input.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (result >= 0 && input.channels == 1 && m_target.channels > 1) {
        // Mono goes to every channel at full level, as players do, not at -3 dB.
        const std::vector<double> matrix(std::size_t(m_target.channels), 1.0);
        // The matrix has one row per output channel and one column for the single input, hence the
        // stride of 1. It has to be set before swr_init, which fixes the mixing.
        result = swr_set_matrix(m_swr, matrix.data(), 1);
    }
    if (result >= 0)
        result = swr_init(m_swr);
    if (result < 0) {
        release();
        return false;
    }
    // Recorded only after success, so a failed setup is never taken for a reusable one.
    m_input = input;
    m_avInputFormat = avInputFormat;
    return true;
}

void AudioSampleConverter::release()
{
    swr_free(&m_swr);
    m_avInputFormat = -1;
}
