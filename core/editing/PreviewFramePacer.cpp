/*
 * Holds frames until the playback clock reaches them, then hands them to a callback on its own
 * thread. clockAt reports the clock now and then, and between reports the thread predicts it from
 * wall time, up to a limit. One mutex guards the queue and the clock. Frames must be pushed in
 * order of due time, since only the front of the queue is examined.
 */
#include "editing/PreviewFramePacer.h"

#include "compose/GPUFrame.h"
#include "compose/LayerComposeInfo.h"

#include <pthread.h>

#include <algorithm>

namespace {
using Ms = std::chrono::duration<double, std::milli>;
}

PreviewFramePacer::PreviewFramePacer(Present present)
    : m_present(std::move(present))
{
}

PreviewFramePacer::~PreviewFramePacer()
{
    stop();
}

void PreviewFramePacer::start()
{
    std::lock_guard lock(m_mutex);
    m_quit = false;
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "PreviewPacer");
        run();
    });
}

// Joins the thread, so it must not be called from the present callback, which runs on that thread.
void PreviewFramePacer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_pending.clear();
    }
    m_cond.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void PreviewFramePacer::clockAt(qint64 timelineMs)
{
    {
        std::lock_guard lock(m_mutex);
        const Clock::time_point now = Clock::now();
        if (m_requestTimelineMs >= 0) {
            const double interval = Ms(now - m_requestWall).count();
            // A running average that moves a tenth of the way to each new interval: from 20 ms, an
            // interval of 30 gives 21. Gaps of 200 ms or more are pauses or stalls and are left
            // out.
            if (interval > 0 && interval < 200)
                m_requestIntervalMs += (interval - m_requestIntervalMs) * 0.1;
        }
        m_requestTimelineMs = timelineMs;
        m_requestWall = now;
    }
    m_cond.notify_all();
}

void PreviewFramePacer::flush()
{
    // Declared outside the locked block, so the dropped frames are destroyed after the mutex is
    // released.
    std::deque<Pending> dropped;
    {
        std::lock_guard lock(m_mutex);
        ++m_generation;
        m_requestTimelineMs = -1;
        dropped.swap(m_pending);
    }
    m_cond.notify_all();
}

qint64 PreviewFramePacer::generation() const
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

PreviewFramePacer::Clock::duration PreviewFramePacer::predictionLimitLocked() const
{
    // One and a half intervals allow for a late request: 20 ms gives 30, while 2 is raised to 5
    // and 80 is cut to 100.
    const double ms = std::clamp(m_requestIntervalMs * 1.5, 5.0, 100.0);
    return std::chrono::duration_cast<Clock::duration>(Ms(ms));
}

qint64 PreviewFramePacer::predictedLocked(Clock::time_point now) const
{
    if (m_requestTimelineMs < 0)
        return -1;
    // With a request at 1000 and a limit of 30 ms, the clock reads 1008 after 8 ms and stays at
    // 1030 from 30 ms on.
    const Clock::duration since = std::min(now - m_requestWall, predictionLimitLocked());
    return m_requestTimelineMs + qint64(Ms(since).count());
}

bool PreviewFramePacer::clockNow(qint64& requestMs, qint64& nowMs) const
{
    std::lock_guard lock(m_mutex);
    requestMs = m_requestTimelineMs;
    nowMs = predictedLocked(Clock::now());
    return requestMs >= 0;
}

bool PreviewFramePacer::push(Pending pending)
{
    {
        std::lock_guard lock(m_mutex);
        // A frame begun before a flush carries the old generation and is refused, so it cannot
        // appear after a seek.
        if (pending.generation != m_generation || m_quit)
            return false;
        m_pending.push_back(std::move(pending));
    }
    m_cond.notify_all();
    return true;
}

size_t PreviewFramePacer::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_pending.size();
}

void PreviewFramePacer::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_pending.empty() || m_requestTimelineMs < 0) {
            m_cond.wait(lock);
            continue;
        }
        const Clock::time_point now = Clock::now();
        const qint64 clock = predictedLocked(now);
        if (m_pending.front().dueTimelineMs <= clock) {
            // Of the frames due, only the newest is shown.
            Pending shown = std::move(m_pending.front());
            m_pending.pop_front();
            while (!m_pending.empty() && m_pending.front().dueTimelineMs <= clock) {
                shown = std::move(m_pending.front());
                m_pending.pop_front();
            }
            // The callback runs unlocked so that clockAt and push need not wait for it, and the
            // frame is released before the lock is taken again.
            lock.unlock();
            m_present(shown);
            shown = Pending();
            lock.lock();
            continue;
        }
        // Wakes when the clock should reach the frame, or when the clock stops moving without
        // a new request; a request, a new frame or a flush wakes it earlier.
        const Clock::time_point due =
            m_requestWall + std::chrono::duration_cast<Clock::duration>(
                                Ms(double(m_pending.front().dueTimelineMs - m_requestTimelineMs)));
        const Clock::time_point limit = m_requestWall + predictionLimitLocked();
        if (due <= limit)
            m_cond.wait_until(lock, due);
        else if (now < limit)
            m_cond.wait_until(lock, limit);
        else
            m_cond.wait(lock); // the clock stands (paused, or the device stalls)
    }
}
