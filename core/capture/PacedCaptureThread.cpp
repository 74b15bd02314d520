#include "capture/PacedCaptureThread.h"

#include <chrono>

PacedCaptureThread::PacedCaptureThread(const QString& name)
    : m_queue(name)
{
}

PacedCaptureThread::~PacedCaptureThread()
{
    stop();
    m_queue.shutdown();
}

void PacedCaptureThread::start(int fps, std::function<bool()> tick)
{
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = false;
    }
    m_queue.async([this, fps, tick = std::move(tick)] { run(fps, tick); });
}

void PacedCaptureThread::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
    if (!m_queue.isCurrent())
        m_queue.sync([] {});
}

void PacedCaptureThread::run(int fps, const std::function<bool()>& tick)
{
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / std::max(1, fps)));
    auto next = Clock::now();
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopRequested)
                return;
        }
        if (!tick())
            return;
        next += interval;
        const auto now = Clock::now();
        // One late frame is made up at once; a longer stall is skipped, not made up in a burst.
        if (now - next > 2 * interval)
            next = now;
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_until(lock, next, [this] { return m_stopRequested; }))
            return;
    }
}
