/*
 * Passes frames from a decode thread to a consumer through a bounded cache. The decode loop blocks
 * in store() while the cache is full; freeFrame(), requestSeek() and stop() wake it. After store()
 * returns false, the loop learns the reason from stopRequested() and takeSeek().
 */
#include "compose/DecodeFrameQueue.h"

DecodeFrameQueue::~DecodeFrameQueue()
{
    stop();
}

// An earlier thread must have been joined by stop() first, since assigning to a joinable
// std::thread terminates the program.
void DecodeFrameQueue::start(unsigned capacity, std::function<void()> decodeLoop)
{
    std::lock_guard lock(m_mutex);
    m_cache.init(capacity);
    m_stop = false;
    m_thread = std::thread(std::move(decodeLoop));
}

void DecodeFrameQueue::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_cond.notify_all();
    }
    // Joined without the lock, which the decode thread needs to leave store(); a caller holding
    // mutex() here would deadlock.
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_mutex);
    m_cache.uninit();
}

void DecodeFrameQueue::requestSeek(qint64 target)
{
    std::lock_guard lock(m_mutex);
    // Emptied here, not only on the decode thread, so no frame from before the seek can be
    // read once this returns.
    m_cache.clearAllCache();
    m_seekTarget = target;
    m_seekRequested = true;
    m_cond.notify_one();
}

DecodeFrame DecodeFrameQueue::frameByOrder(unsigned i)
{
    std::lock_guard lock(m_mutex);
    return m_cache.getFrameByOrder(i);
}

DecodeFrame DecodeFrameQueue::smallestFrame()
{
    std::lock_guard lock(m_mutex);
    return m_cache.getSmallestFrame();
}

bool DecodeFrameQueue::hasValidFrame()
{
    std::lock_guard lock(m_mutex);
    return m_cache.hasValidFrame();
}

void DecodeFrameQueue::freeFrame(const DecodeFrame& frame)
{
    std::lock_guard lock(m_mutex);
    m_cache.eraseFrame(frame.pts);
    m_cond.notify_one();
}

bool DecodeFrameQueue::stopRequested()
{
    std::lock_guard lock(m_mutex);
    return m_stop;
}

std::optional<qint64> DecodeFrameQueue::takeSeek()
{
    std::lock_guard lock(m_mutex);
    if (!m_seekRequested)
        return std::nullopt;
    m_cache.clearAllCache();
    m_seekRequested = false;
    // Requests are not queued: after two seeks in a row, only the later target is returned.
    const qint64 target = m_seekTarget;
    m_seekTarget = 0;
    return target;
}

bool DecodeFrameQueue::store(const DecodeFrame& frame)
{
    std::unique_lock lock(m_mutex);
    m_cond.wait(lock, [this] { return m_stop || m_seekRequested || m_cache.hasFreeSpace(); });
    // Tested even when space is free, so a frame decoded before the seek cannot enter the emptied
    // cache.
    if (m_stop || m_seekRequested)
        return false;
    m_cache.addFrameToCache(frame);
    return true;
}
