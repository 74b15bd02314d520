#pragma once

#include "compose/FrameCache.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// The hand-over between a preview decoder's own thread and its consumer: a bounded frame
// cache, the stop and seek requests, and the waiting for space. One recursive mutex guards
// it all.
class DecodeFrameQueue
{
public:
    DecodeFrameQueue() = default;
    ~DecodeFrameQueue();
    DecodeFrameQueue(const DecodeFrameQueue&) = delete;
    DecodeFrameQueue& operator=(const DecodeFrameQueue&) = delete;

    // Starts the decode thread with a cache of that capacity.
    void start(unsigned capacity, std::function<void()> decodeLoop);
    // Stops and joins the thread, then empties the cache.
    void stop();
    // Empties the cache at once and asks the decode thread to seek to target.
    void requestSeek(qint64 target);

    // Consumer side.
    DecodeFrame frameByOrder(unsigned i);
    DecodeFrame smallestFrame();
    bool hasValidFrame();
    void freeFrame(const DecodeFrame& frame);

    // Decode thread side.
    bool stopRequested();
    // The pending seek target, taken (the cache is emptied again); none when none is pending.
    std::optional<qint64> takeSeek();
    // Waits for space and stores the frame; false (frame not stored) when a stop or a seek
    // came meanwhile.
    bool store(const DecodeFrame& frame);

    std::recursive_mutex& mutex() { return m_mutex; }

private:
    bool m_stop = false;
    FrameCache m_cache;
    std::thread m_thread;
    std::recursive_mutex m_mutex;
    std::condition_variable_any m_cond;
    bool m_seekRequested = false;
    qint64 m_seekTarget = 0;
};
