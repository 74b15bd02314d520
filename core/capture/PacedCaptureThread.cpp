#include "capture/PacedCaptureThread.h"

#include <algorithm>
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
        m_fps = std::max(1, fps);
    }
    m_queue.async([this, tick = std::move(tick)] { run(tick); });
}

void PacedCaptureThread::setFps(int fps)
{
    {
        std::lock_guard lock(m_mutex);
        m_fps = std::max(1, fps);
    }
    m_wake.notify_all();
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

void PacedCaptureThread::run(const std::function<bool()>& tick)
{
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    for (;;) {
        int fps = 0;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopRequested)
                return;
            fps = m_fps;
        }
        if (!tick())
            return;
        const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
        next += interval;
        const auto now = Clock::now();
        // One late call is made up at once; a longer stall skips whole periods rather than
        // bursting, and the calls stay on their grid.
        if (now - next > 2 * interval)
            next += ((now - next) / interval) * interval;
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_until(lock, next, [this, fps] { return m_stopRequested || m_fps != fps; })) {
            if (m_stopRequested)
                return;
            next = Clock::now(); // a new rate starts its grid now
        }
    }
}
