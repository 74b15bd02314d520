#include "capture/AudioClockMixer.h"

#include <algorithm>
#include <limits>

namespace {
// A source's block follows on from its last one unless its stamp lies further off than this,
// and an offset that persists beyond kSteadyOffsetMs on average is taken out.
constexpr int kToleranceMs = 20;
constexpr double kSteadyOffsetMs = 3;
// No block goes further than this beyond the mix, and no mix is longer: a stamp gone wrong
// must not fill the memory with silence.
constexpr int kMaxSpanMs = 10000;
} // namespace

AudioClockMixer::Source::Source(const AudioClockMixer& mixer)
    : placement(qint64(mixer.m_rate) * kToleranceMs / 1000, mixer.m_rate * kSteadyOffsetMs / 1000.0)
{
}

AudioClockMixer::AudioClockMixer(int sampleRate, int channels, int deadlineMs)
    : m_rate(std::max(1, sampleRate))
    , m_channels(std::max(1, channels))
    , m_deadlineFrames(qint64(m_rate) * std::max(0, deadlineMs) / 1000)
{
}

qint64 AudioClockMixer::frameAt(qint64 usec, int sampleRate)
{
    // In two parts, so that times since 1970 do not overflow.
    return usec / 1000000 * sampleRate + usec % 1000000 * sampleRate / 1000000;
}

qint64 AudioClockMixer::usecAt(qint64 frame, int sampleRate)
{
    const qint64 rate = std::max(1, sampleRate);
    return frame / rate * 1000000 + frame % rate * 1000000 / rate;
}

void AudioClockMixer::addSource(std::uint32_t key)
{
    const auto it = m_sources.find(key);
    if (it == m_sources.end()) {
        m_sources.emplace(key, Source(*this));
        return;
    }
    it->second.ended = false;
    it->second.placed = false;
}

void AudioClockMixer::endSource(std::uint32_t key)
{
    const auto it = m_sources.find(key);
    if (it == m_sources.end())
        return;
    if (it->second.queue.empty())
        m_sources.erase(it);
    else
        it->second.ended = true;
}

void AudioClockMixer::push(std::uint32_t key, const float* samples, int frames, qint64 startFrame)
{
    if (frames <= 0)
        return;
    auto it = m_sources.find(key);
    if (it == m_sources.end())
        it = m_sources.emplace(key, Source(*this)).first;
    Source& source = it->second;
    const qint64 end = source.end(m_channels);
    qint64 at = startFrame;
    if (source.placed)
        at = source.placement.place(startFrame, end);
    else
        source.placement.reset();
    source.placed = true;
    const qint64 maxSpan = qint64(m_rate) * kMaxSpanMs / 1000;
    if (m_started)
        at = std::min(at, m_position + maxSpan);
    // What lies before the mix's position came too late: silence went out in its place.
    qint64 skip = 0;
    if (m_started && at < m_position)
        skip = std::min<qint64>(frames, m_position - at);
    at += skip;

    if (source.queue.empty()) {
        source.queueStart = at;
    } else if (at > end) {
        source.queue.insert(source.queue.end(), std::size_t(at - end) * std::size_t(m_channels), 0.0f);
    } else if (at < end) {
        // Its stamps went back: the newer stamp wins over what was queued after it.
        if (at <= source.queueStart) {
            source.queue.clear();
            source.queueStart = at;
        } else {
            source.queue.resize(std::size_t(at - source.queueStart) * std::size_t(m_channels));
        }
    }
    const std::size_t count = std::size_t(frames - skip) * std::size_t(m_channels);
    if (samples) {
        const float* first = samples + std::size_t(skip) * std::size_t(m_channels);
        source.queue.insert(source.queue.end(), first, first + count);
    } else {
        source.queue.insert(source.queue.end(), count, 0.0f);
    }
}

bool AudioClockMixer::startIfDue(std::optional<qint64> fallbackStart)
{
    if (m_started)
        return true;
    // The mix begins with the earliest sound delivered, or at the fallback before any came.
    std::optional<qint64> start;
    for (const auto& [key, source] : m_sources) {
        if (!source.queue.empty())
            start = start ? std::min(*start, source.queueStart) : source.queueStart;
    }
    if (!start)
        start = fallbackStart;
    if (!start)
        return false;
    m_started = true;
    m_position = *start;
    return true;
}

AudioClockMixer::Block AudioClockMixer::take(qint64 nowFrame)
{
    const qint64 deadline = nowFrame - m_deadlineFrames;
    startIfDue(deadline);
    // Up to where every live source has delivered, but no later than the deadline.
    bool live = false;
    qint64 limit = std::numeric_limits<qint64>::max();
    for (const auto& [key, source] : m_sources) {
        if (source.ended)
            continue;
        live = true;
        limit = std::min(limit, source.placed ? source.end(m_channels) : std::numeric_limits<qint64>::min());
    }
    if (live) {
        limit = std::max(limit, deadline);
    } else {
        // Nothing to wait for: silence keeps the pace of the clock, and ended sources play
        // out what they delivered.
        limit = nowFrame;
        for (const auto& [key, source] : m_sources)
            limit = std::max(limit, source.end(m_channels));
    }
    return mixUpTo(limit);
}

AudioClockMixer::Block AudioClockMixer::takeAll()
{
    if (!startIfDue(std::nullopt))
        return {};
    qint64 limit = m_position;
    for (const auto& [key, source] : m_sources)
        limit = std::max(limit, source.end(m_channels));
    return mixUpTo(limit);
}

AudioClockMixer::Block AudioClockMixer::mixUpTo(qint64 limit)
{
    if (limit <= m_position)
        return {};
    const qint64 maxSpan = qint64(m_rate) * kMaxSpanMs / 1000;
    if (limit - m_position > maxSpan)
        m_position = limit - maxSpan;
    Block block;
    block.startFrame = m_position;
    block.frames = int(limit - m_position);
    const std::size_t channels = std::size_t(m_channels);
    block.samples = QByteArray(qsizetype(std::size_t(block.frames) * channels * sizeof(float)), '\0');
    float* out = reinterpret_cast<float*>(block.samples.data());
    for (auto it = m_sources.begin(); it != m_sources.end();) {
        Source& source = it->second;
        const qint64 end = source.end(m_channels);
        // Silence stood in for what a live source had not delivered: what it sends for that
        // time is late, and its next block goes where its stamp says.
        if (!source.ended && end < limit)
            source.placed = false;
        const qint64 from = std::max(source.queueStart, m_position);
        const qint64 to = std::min(end, limit);
        for (qint64 frame = from; frame < to; ++frame) {
            const std::size_t in = std::size_t(frame - source.queueStart) * channels;
            const std::size_t at = std::size_t(frame - m_position) * channels;
            for (std::size_t c = 0; c < channels; ++c)
                out[at + c] += source.queue[in + c];
        }
        if (source.queueStart < limit) {
            const qint64 consumed = std::min(end, limit) - source.queueStart;
            source.queue.erase(source.queue.begin(), source.queue.begin() + std::ptrdiff_t(consumed * m_channels));
            source.queueStart = limit;
        }
        if (source.ended && source.queue.empty())
            it = m_sources.erase(it);
        else
            ++it;
    }
    for (qsizetype i = 0; i < qsizetype(std::size_t(block.frames) * channels); ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    m_position = limit;
    return block;
}

void AudioClockMixer::clear()
{
    m_sources.clear();
    m_started = false;
    m_position = 0;
}
