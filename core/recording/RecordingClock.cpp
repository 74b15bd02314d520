/*
 * Keeps no ticking counter: the source is read when the clock starts, pauses or resumes, and
 * elapsed time is worked out from those readings when asked for.
 */
#include "recording/RecordingClock.h"

#include <chrono>

RecordingClock::RecordingClock(TimeSource source)
    : m_source(std::move(source))
{
    if (!m_source) {
        m_source = [] {
            return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
        };
    }
}

void RecordingClock::start()
{
    m_running = true;
    m_paused = false;
    m_startedAt = m_source();
    m_pausedTotalMs = 0;
    m_pauseStartedAt = 0;
}

void RecordingClock::pause()
{
    if (!m_running || m_paused)
        return;
    m_paused = true;
    m_pauseStartedAt = m_source();
}

void RecordingClock::resume()
{
    if (!m_running || !m_paused)
        return;
    // Started at 1000, paused at 1500 and resumed at 1800, this adds 300, so a source reading of
    // 2000 gives 2000 - 1000 - 300 = 700 ms.
    m_pausedTotalMs += m_source() - m_pauseStartedAt;
    m_paused = false;
}

void RecordingClock::reset()
{
    m_running = false;
    m_paused = false;
    m_startedAt = 0;
    m_pausedTotalMs = 0;
    m_pauseStartedAt = 0;
}

qint64 RecordingClock::elapsedMs() const
{
    if (!m_running)
        return 0;
    const qint64 reading = m_paused ? m_pauseStartedAt : m_source();
    return reading - m_startedAt - m_pausedTotalMs;
}
