#pragma once

#include <QtGlobal>

#include <functional>

// The recording's clock: milliseconds since its start with paused spans left out. It reads
// 0 before the start and stands still while paused.
class RecordingClock
{
public:
    // A monotonic reading in milliseconds; the steady clock unless a test gives its own.
    using TimeSource = std::function<qint64()>;

    explicit RecordingClock(TimeSource source = {});

    void start();
    void pause();
    void resume();
    // Back to the reading 0 before any start.
    void reset();

    bool isRunning() const { return m_running; }
    bool isPaused() const { return m_paused; }
    qint64 elapsedMs() const;
    // The reading of the time source at which the clock read 0, pauses left out: where the
    // grid of the recording's frames starts. Meaningful while running.
    qint64 originReading() const { return m_startedAt + m_pausedTotalMs; }

private:
    TimeSource m_source;
    bool m_running = false;
    bool m_paused = false;
    qint64 m_startedAt = 0;
    qint64 m_pausedTotalMs = 0;
    qint64 m_pauseStartedAt = 0;
};
