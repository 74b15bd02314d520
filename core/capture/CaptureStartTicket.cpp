/*
 * Settles a race between a worker that reports a result and a caller that waits for it. Both sides
 * change m_state under one mutex, and once it has left Pending neither finish() nor await() moves
 * it again.
 */
#include "capture/CaptureStartTicket.h"

#include <chrono>

bool CaptureStartTicket::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_state == State::Cancelled;
}

bool CaptureStartTicket::finish(bool started, const QString& errorText, const std::function<void()>& commit)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Pending)
            return false;
        // The mutex is held and not recursive, so commit must not call back into this ticket.
        if (commit)
            commit();
        m_state = State::Finished;
        m_started = started;
        m_errorText = errorText;
    }
    m_done.notify_all();
    return true;
}

CaptureStartTicket::Outcome CaptureStartTicket::await(int waitMs, int graceMs, QString* errorText)
{
    std::unique_lock lock(m_mutex);
    const auto finished = [this] { return m_state != State::Pending; };
    // The predicate is checked before sleeping, so a result that came before the wait is still
    // seen.
    if (!m_done.wait_for(lock, std::chrono::milliseconds(waitMs), finished)
        && !m_done.wait_for(lock, std::chrono::milliseconds(graceMs), finished)) {
        // errorText is left untouched on this path.
        m_state = State::Cancelled;
        return Outcome::TimedOut;
    }
    if (errorText)
        *errorText = m_errorText;
    return m_started ? Outcome::Started : Outcome::Failed;
}
