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

void PacedCaptureThread::alignTo(std::chrono::steady_clock::time_point origin)
{
    {
        std::lock_guard lock(m_mutex);
        m_origin = origin;
        m_realign = true;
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
    const auto periodOf = [](int fps) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    };
    auto next = Clock::now();
    int fps = 0;
    {
        std::lock_guard lock(m_mutex);
        fps = m_fps;
    }
    for (;;) {
        if (!tick())
            return;
        const auto interval = periodOf(fps);
        next += interval;
        const auto now = Clock::now();
        // One late call is made up at once; a longer stall skips whole periods rather than
        // bursting, and the calls stay on their grid.
        if (now - next > 2 * interval)
            next += ((now - next) / interval) * interval;
        std::unique_lock lock(m_mutex);
        while (m_wake.wait_until(lock, next, [this, fps] { return m_stopRequested || m_fps != fps || m_realign; })) {
            if (m_stopRequested)
                return;
            // A new rate or origin: the next call is the first slot of the new grid from now on
            // (a new rate without an origin starts its grid now).
            m_realign = false;
            fps = m_fps;
            next = Clock::now();
            if (m_origin) {
                const auto period = periodOf(fps);
                auto periods = (next - *m_origin) / period;
                if (*m_origin + periods * period < next)
                    ++periods;
                next = *m_origin + periods * period;
            }
        }
        if (m_stopRequested)
            return;
    }
}
