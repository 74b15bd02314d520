#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <cstdint>
#include <deque>

// Mixes several streams of 32-bit float interleaved sound with the same rate and channels.
// Each stream queues what arrived; mix() takes the same number of frames from every queue
// and fills what a stream has not delivered with silence, so the output keeps its own pace.
class AudioStreamMixer
{
public:
    explicit AudioStreamMixer(int channels);

    int channels() const { return m_channels; }
    void addStream(std::uint32_t key);
    void removeStream(std::uint32_t key);
    bool hasStream(std::uint32_t key) const { return m_queues.contains(key); }
    QList<std::uint32_t> streams() const { return m_queues.keys(); }
    // Queues frames of a stream (added when new); null samples queue silence.
    void push(std::uint32_t key, const float* samples, int frames);
    int queuedFrames(std::uint32_t key) const;
    // The sum of the next frames of every stream, clamped to [-1, 1], as float bytes.
    QByteArray mix(int frames);
    // Drops the oldest frames of any queue longer than maxFrames, down to keepFrames, so a
    // stream that runs ahead of the output clock cannot build up delay without bound.
    void trim(int maxFrames, int keepFrames);

private:
    int m_channels;
    QHash<std::uint32_t, std::deque<float>> m_queues;
};
