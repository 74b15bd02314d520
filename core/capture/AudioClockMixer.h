#pragma once

#include "capture/AudioBlockPlacement.h"

#include <QByteArray>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>

// Mixes sources of 32-bit float interleaved sound of one rate and channel count on one clock.
// Every block is placed by its stamp (its first frame on the clock, in frames since the
// clock's epoch), so sources that start, stop, stall or deliver in bursts keep their places
// against each other and against the clock. Mixed sound goes out once every source has
// covered it, or once it is a deadline old: a source that has not delivered by then is
// silence there, and what it delivers for that time later is dropped.
class AudioClockMixer
{
public:
    struct Block
    {
        QByteArray samples; // float interleaved
        qint64 startFrame = 0;
        int frames = 0;

        bool isEmpty() const { return frames == 0; }
        qint64 endFrame() const { return startFrame + frames; }
    };

    AudioClockMixer(int sampleRate, int channels, int deadlineMs);

    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }

    // A source that holds the mix back until it has delivered. Adding one that is known starts
    // it over: its next block goes where its stamp says.
    void addSource(std::uint32_t key);
    // It holds nothing back any more; what it delivered is still mixed, then it is gone.
    void endSource(std::uint32_t key);
    bool hasSource(std::uint32_t key) const { return m_sources.count(key) != 0; }
    int sourceCount() const { return int(m_sources.size()); }
    // Places frames of a source (added when new) whose first one is stamped startFrame; null
    // samples are silence.
    void push(std::uint32_t key, const float* samples, int frames, qint64 startFrame);
    // The mix from where the last one ended to where every source has delivered, or to the
    // deadline before nowFrame (to nowFrame when no source is live); empty when nothing is due.
    Block take(qint64 nowFrame);
    // Everything delivered, as at the end.
    Block takeAll();
    void clear();

    // Frames since the epoch of a time in microseconds since it, and back.
    static qint64 frameAt(qint64 usec, int sampleRate);
    static qint64 usecAt(qint64 frame, int sampleRate);

private:
    struct Source
    {
        explicit Source(const AudioClockMixer& mixer);

        std::deque<float> queue; // frames from queueStart on
        qint64 queueStart = 0;
        bool placed = false; // its last block tells where the next one goes
        bool ended = false;
        AudioBlockPlacement placement;

        qint64 end(int channels) const { return queueStart + qint64(queue.size()) / channels; }
    };

    Block mixUpTo(qint64 limit);
    bool startIfDue(std::optional<qint64> fallbackStart);

    int m_rate;
    int m_channels;
    qint64 m_deadlineFrames;
    std::map<std::uint32_t, Source> m_sources;
    bool m_started = false;
    qint64 m_position = 0; // where the next mixed block starts
};
