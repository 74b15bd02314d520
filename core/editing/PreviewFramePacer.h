#pragma once

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class GPUFrame;
struct LayerComposeInfo;

// Hands composed playback frames over at the moment the clock reaches them, on a thread of
// its own, so the composer can draw the next frames meanwhile. The clock's position between
// two sound-device requests is taken from wall time (the clock moves by wall time), never
// more than about one request period past the last request.
class PreviewFramePacer
{
public:
    using Clock = std::chrono::steady_clock;

    struct Pending {
        std::shared_ptr<GPUFrame> frame;
        qint64 dueTimelineMs = 0;
        qint64 sourceMs = 0;
        std::vector<std::shared_ptr<LayerComposeInfo>> layers;
        qint64 generation = 0;
    };
    // Runs on the pacer's thread with the frame due now.
    using Present = std::function<void(Pending&)>;

    explicit PreviewFramePacer(Present present);
    ~PreviewFramePacer();

    void start();
    void stop();

    // The device thread: the clock stands at this timeline time now.
    void clockAt(qint64 timelineMs);
    // Forgets the clock and drops the frames not shown (a seek, a jump or a resume).
    void flush();
    qint64 generation() const;
    // The timeline time of the last request and the one the clock is at now; false before
    // the first request after a flush.
    bool clockNow(qint64& requestMs, qint64& nowMs) const;
    // Queues a frame; false (dropped) when a flush came after its generation was read.
    bool push(Pending pending);
    size_t pendingCount() const;

private:
    void run();
    qint64 predictedLocked(Clock::time_point now) const;
    // How far past the last request the clock is expected to go without a new one.
    Clock::duration predictionLimitLocked() const;

    Present m_present;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_quit = false;
    std::deque<Pending> m_pending;
    qint64 m_generation = 0;
    qint64 m_requestTimelineMs = -1;
    Clock::time_point m_requestWall;
    double m_requestIntervalMs = 10.0;
};
