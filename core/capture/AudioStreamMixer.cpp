/*
 * Keeps one sample queue per stream: push() appends to it, and mix() and trim() take from its
 * front. Samples enter and leave in whole frames, so index 0 of a queue is the first channel.
 */
#include "capture/AudioStreamMixer.h"

#include <algorithm>
#include <vector>

AudioStreamMixer::AudioStreamMixer(int channels)
    : m_channels(std::max(1, channels))
{
}

void AudioStreamMixer::addStream(std::uint32_t key)
{
    // A known stream keeps the sound it has queued.
    if (!m_queues.contains(key))
        m_queues.insert(key, {});
}

void AudioStreamMixer::removeStream(std::uint32_t key)
{
    m_queues.remove(key);
}

void AudioStreamMixer::push(std::uint32_t key, const float* samples, int frames)
{
    if (frames <= 0)
        return;
    std::deque<float>& queue = m_queues[key];
    const std::size_t count = std::size_t(frames) * std::size_t(m_channels);
    if (samples)
        queue.insert(queue.end(), samples, samples + count);
    else
        queue.insert(queue.end(), count, 0.0f);
}

int AudioStreamMixer::queuedFrames(std::uint32_t key) const
{
    const auto it = m_queues.constFind(key);
    return it == m_queues.constEnd() ? 0 : int(it->size() / std::size_t(m_channels));
}

QByteArray AudioStreamMixer::mix(int frames)
{
    if (frames <= 0)
        return {};
    const std::size_t count = std::size_t(frames) * std::size_t(m_channels);
    std::vector<float> sum(count, 0.0f);
    for (std::deque<float>& queue : m_queues) {
        // Whole frames only, so the channels stay in step.
        const std::size_t take = std::min(count, queue.size() - queue.size() % std::size_t(m_channels));
        // A short queue adds what it has, and the zeros in sum stand for the rest: with 100 frames
        // queued, mix(480) ends in 380 frames of silence from that stream.
        for (std::size_t i = 0; i < take; ++i)
            sum[i] += queue[i];
        queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(take));
    }
    // Clamped only after all streams are added: 0.8 + 0.7 - 0.9 gives 0.6, while clamping on the
    // way would give 0.1.
    for (float& value : sum)
        value = std::clamp(value, -1.0f, 1.0f);
    return QByteArray(reinterpret_cast<const char*>(sum.data()), qsizetype(count * sizeof(float)));
}

void AudioStreamMixer::trim(int maxFrames, int keepFrames)
{
    const std::size_t max = std::size_t(std::max(0, maxFrames)) * std::size_t(m_channels);
    // Held to at most max, so the erase below never reaches back past the start of a queue.
    const std::size_t keep = std::size_t(std::clamp(keepFrames, 0, std::max(0, maxFrames)))
                             * std::size_t(m_channels);
    for (std::deque<float>& queue : m_queues) {
        if (queue.size() > max)
            queue.erase(queue.begin(), queue.end() - std::ptrdiff_t(keep));
    }
}
