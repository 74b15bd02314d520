/*
 * Holds frames in a map sorted by pts beside a list of free slots. After init on an empty store,
 * adding a frame uses up a slot and erasing one gives it back, so the two sizes together equal the
 * capacity. Before init the capacity is 0 and frames are refused.
 */
#include "compose/FrameCache.h"

#include <iterator>

FrameCache::~FrameCache()
{
    uninit();
}

void FrameCache::init(unsigned n)
{
    m_maxCacheNums = n >= 3 ? n : 2;
    while (unsigned(m_freeFrames.size()) < m_maxCacheNums)
        m_freeFrames.append(DecodeFrame{});
    while (unsigned(m_freeFrames.size()) > m_maxCacheNums)
        m_freeFrames.removeLast();
}

void FrameCache::uninit()
{
    m_frames.clear();
    m_freeFrames.clear();
}

void FrameCache::addFrameToCache(const DecodeFrame& frame)
{
    const auto existing = m_frames.find(frame.pts);
    // A frame with a cached pts passes even when the store is full, since replacing needs no room.
    if (existing == m_frames.end() && m_frames.size() >= m_maxCacheNums)
        return;
    if (existing != m_frames.end()) {
        existing->second = frame;
        return;
    }
    // The last slot holds the most recently erased frame, if any, and its reference is dropped
    // here.
    if (!m_freeFrames.isEmpty())
        m_freeFrames.removeLast();
    m_frames.emplace(frame.pts, frame);
}

qint64 FrameCache::getSmallestFramePts() const
{
    // Here -1 means an empty store.
    return m_frames.empty() ? -1 : m_frames.begin()->first;
}

qint64 FrameCache::getLargestFramePts() const
{
    return m_frames.empty() ? -1 : m_frames.rbegin()->first;
}

DecodeFrame FrameCache::getSmallestFrame() const
{
    return m_frames.empty() ? DecodeFrame{} : m_frames.begin()->second;
}

DecodeFrame FrameCache::getFrameByOrder(unsigned i) const
{
    if (i >= m_frames.size())
        return {};
    return std::next(m_frames.begin(), i)->second;
}

void FrameCache::eraseFrame(qint64 pts)
{
    const auto it = m_frames.find(pts);
    if (it == m_frames.end())
        return;
    m_freeFrames.append(it->second);
    m_frames.erase(it);
}

void FrameCache::clearAllCache()
{
    for (const auto& entry : m_frames)
        m_freeFrames.append(entry.second);
    m_frames.clear();
}
