/*
 * Turns the blocks of several sources into one summed stream. append converts a block and place
 * pushes it to m_clock as float samples at a frame position; mixDue and mixAll take the sum back
 * and blockOf gives it the mix format. A source's index is also its id in the clock. Calling reset
 * or setFormat builds a new clock and drops sound not yet taken. Nothing is locked, so the calls
 * must come from one thread.
 */
#include "recording/AudioMixer.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kDefaultRate = 48000;
constexpr int kDefaultChannels = 2;
constexpr int kMaxChannels = 32;

// The clock counts in microseconds: at 48000 Hz, 20 ms become 20000 and give frame 960.
qint64 frameOfMs(qint64 ms, int rate)
{
    return AudioClockMixer::frameAt(ms * 1000, rate);
}

} // namespace

// Values out of range fall back to the defaults instead of the nearest limit: 0 Hz, 40 channels
// and 24-bit integers become 48000 Hz, 2 channels and 16-bit.
AudioFormat AudioMixer::mixableFormat(const AudioFormat& format)
{
    AudioFormat mixable;
    mixable.sampleRate = format.sampleRate > 0 ? format.sampleRate : kDefaultRate;
    mixable.channels = format.channels >= 1 && format.channels <= kMaxChannels ? format.channels
                                                                               : kDefaultChannels;
    mixable.isFloat = format.isFloat;
    mixable.bitsPerSample = format.isFloat ? 32 : 16;
    mixable.isNonInterleaved = false;
    return mixable;
}

void AudioMixer::reset(int sourceCount)
{
    // Resizing alone would keep the converters and flags of the earlier sources.
    m_sources.clear();
    m_sources.resize(std::size_t(qMax(sourceCount, 0)));
    rebuild();
}

// Leaves no clock, so append refuses blocks and the mix methods return empty ones until reset or
// setFormat makes a new one.
void AudioMixer::clear()
{
    m_sources.clear();
    m_clock.reset();
}

void AudioMixer::setFormat(const AudioFormat& format)
{
    m_format = mixableFormat(format);
    // The converters aim at the old format, and endFrame was counted at the old rate, so neither
    // holds any longer.
    for (Source& source : m_sources) {
        source.converter.reset();
        source.endFrame.reset();
    }
    rebuild();
}

void AudioMixer::rebuild()
{
    m_clock = std::make_unique<AudioClockMixer>(m_format.sampleRate, m_format.channels, kDeadlineMs);
    for (int i = 0; i < sourceCount(); ++i)
        m_clock->addSource(std::uint32_t(i));
}

bool AudioMixer::append(int sourceIndex, const AudioData& block, qint64 nowMs)
{
    if (sourceIndex < 0 || sourceIndex >= sourceCount() || !m_clock)
        return false;
    Source& source = m_sources[std::size_t(sourceIndex)];
    // Set before the conversion, so even an unreadable block lets the mix begin.
    source.hasData = true;
    // The converter is kept between blocks because its resampler carries samples over from one to
    // the next.
    if (!source.converter || !(source.converter->target() == m_format))
        source.converter = std::make_unique<AudioSampleConverter>(m_format);
    QByteArray converted;
    if (!source.converter->convert(block, &converted)) {
        if (!source.warnedUnreadable) {
            qWarning() << "[AudioManager] 应用音频块格式无法读取，已丢弃 sourceIndex:" << sourceIndex
                       << "sampleRate:" << block.sampleRate << "channels:" << block.channels
                       << "bits:" << block.bitsPerSample << "isFloat:" << block.isFloat;
            source.warnedUnreadable = true;
        }
        return false;
    }
    place(sourceIndex, converted, frameOfMs(block.timestampMs > 0 ? block.timestampMs : nowMs, m_format.sampleRate));
    return true;
}

void AudioMixer::place(int sourceIndex, const QByteArray& converted, qint64 endFrame)
{
    const int channels = m_format.channels;
    // Stereo 16-bit has 4 bytes per frame, so 3840 bytes are 960 frames, and the block starts 960
    // frames before endFrame. An empty result leaves the source's endFrame as it was.
    const int frames = int(converted.size() / (qsizetype(channels) * (m_format.bitsPerSample / 8)));
    if (frames <= 0)
        return;
    std::vector<float> samples(std::size_t(frames) * std::size_t(channels));
    if (m_format.isFloat) {
        std::memcpy(samples.data(), converted.constData(), samples.size() * sizeof(float));
    } else {
        // Exact: 16-bit values and their sums are whole in float.
        const auto* in = reinterpret_cast<const qint16*>(converted.constData());
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(in[i]) / 32768.0f;
    }
    m_clock->push(std::uint32_t(sourceIndex), samples.data(), frames, endFrame - frames);
    m_sources[std::size_t(sourceIndex)].endFrame = endFrame;
}

bool AudioMixer::hasData(int sourceIndex) const
{
    return sourceIndex >= 0 && sourceIndex < sourceCount() && m_sources[std::size_t(sourceIndex)].hasData;
}

AudioData AudioMixer::mixDue(qint64 nowMs)
{
    // The mix begins with the first sound an application delivers.
    const bool anyData = std::any_of(m_sources.begin(), m_sources.end(), [](const Source& source) { return source.hasData; });
    if (!m_clock || !anyData)
        return blockOf({});
    return blockOf(m_clock->take(frameOfMs(nowMs, m_format.sampleRate)));
}

AudioData AudioMixer::mixAll()
{
    if (!m_clock)
        return blockOf({});
    // What the resamplers still hold follows on from each source's last block.
    for (int i = 0; i < sourceCount(); ++i) {
        Source& source = m_sources[std::size_t(i)];
        // A source that never placed a block has no position a tail could follow.
        if (!source.converter || !source.endFrame)
            continue;
        QByteArray tail;
        source.converter->flush(&tail);
        const int frames = int(tail.size() / (qsizetype(m_format.channels) * (m_format.bitsPerSample / 8)));
        // With the last end at 48000 and a tail of 32 frames, the new end is 48032, so the tail
        // starts exactly at 48000.
        place(i, tail, *source.endFrame + frames);
    }
    return blockOf(m_clock->takeAll());
}

AudioData AudioMixer::blockOf(const AudioClockMixer::Block& mixed) const
{
    AudioData block;
    block.sampleRate = m_format.sampleRate;
    block.channels = m_format.channels;
    block.bitsPerSample = m_format.bitsPerSample;
    block.isFloat = m_format.isFloat;
    block.isNonInterleaved = false;
    if (mixed.isEmpty())
        return block;
    if (m_format.isFloat) {
        block.data = mixed.samples;
    } else {
        const auto* in = reinterpret_cast<const float*>(mixed.samples.constData());
        const qsizetype count = mixed.samples.size() / qsizetype(sizeof(float));
        block.data = QByteArray(count * qsizetype(sizeof(qint16)), Qt::Uninitialized);
        auto* out = reinterpret_cast<qint16*>(block.data.data());
        // Limiting happens only here, on the finished sum: 0.5 becomes 16384, while 1.5 would be
        // 49152 and is held at 32767.
        for (qsizetype i = 0; i < count; ++i)
            out[i] = qint16(std::clamp(std::lrint(double(in[i]) * 32768.0), -32768L, 32767L));
    }
    // Adding 500 rounds to the nearest millisecond: 20854 microseconds give 21, not 20.
    block.timestampMs = (AudioClockMixer::usecAt(mixed.endFrame(), m_format.sampleRate) + 500) / 1000;
    // Comes after the data is filled in; emitMixed looks at this count to decide whether to send
    // the block.
    block.updateSampleCount();
    return block;
}
