#pragma once

#include "capture/SerialQueue.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

// Runs one function at a steady rate on a named thread until it returns false or stop() is
// called. A call up to two periods late is made up; after a longer stall the schedule skips
// whole periods instead of bursting, so the calls keep their phase.
class PacedCaptureThread
{
public:
    explicit PacedCaptureThread(const QString& name);
    ~PacedCaptureThread();

    PacedCaptureThread(const PacedCaptureThread&) = delete;
    PacedCaptureThread& operator=(const PacedCaptureThread&) = delete;

    void start(int fps, std::function<bool()> tick);
    // Changes the rate of a running schedule from its next call on.
    void setFps(int fps);
    // From the next call on, the calls fall a whole number of periods after origin, at any
    // rate (until another origin is given): a recording puts its frames' captures on its own
    // grid this way.
    void alignTo(std::chrono::steady_clock::time_point origin);
    // Waits for the running call to return, except when called from that call.
    void stop();
    bool isCurrent() const { return m_queue.isCurrent(); }

private:
    void run(const std::function<bool()>& tick);

    SerialQueue m_queue;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopRequested = false;
    // Guarded by m_mutex.
    int m_fps = 30;
    std::optional<std::chrono::steady_clock::time_point> m_origin;
    bool m_realign = false;
};
