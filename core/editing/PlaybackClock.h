#pragma once

#include <QtGlobal>

#include <functional>

// The preview's play-time clock. It moves by wall time each time the sound device asks for
// data; where wall time comes from can be replaced, so tests can drive it.
class PlaybackClock
{
public:
    using TimeSource = std::function<qint64()>;

    // An empty source reads the system's wall clock in ms.
    explicit PlaybackClock(TimeSource source = {});

    qint64 nowMs() const;
    qint64 clockMs() const { return m_clockMs; }
    qint64 lastClockMs() const { return m_lastClockMs; }
    // Puts the clock at play time ms, counting wall time from now.
    void placeAt(qint64 ms);
    // Jumps without touching the wall reference (over a cut gap).
    void jumpTo(qint64 ms) { m_clockMs = ms; }
    // Moves the clock by the wall time since the last advance or placement.
    void advance();
    // Wall time up to now does not count (after a pause).
    void restartWallReference() { m_wallRefMs = nowMs(); }

private:
    TimeSource m_source;
    qint64 m_clockMs = 0;
    qint64 m_lastClockMs = 0;
    qint64 m_wallRefMs = 0;
};
