#pragma once

#include "capture/SerialQueue.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>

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
    // Waits for the running call to return, except when called from that call.
    void stop();
    bool isCurrent() const { return m_queue.isCurrent(); }

private:
    void run(const std::function<bool()>& tick);

    SerialQueue m_queue;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopRequested = false;
    int m_fps = 30; // guarded by m_mutex
};
