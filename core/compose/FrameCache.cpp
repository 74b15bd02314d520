#include "compose/FrameCache.h"

void FrameCache::init(unsigned n)
{
    m_maxCacheNums = n >= 3 ? n : 2;
    while (m_freeFrames.size() < m_maxCacheNums)
        m_freeFrames.emplace_back();
    while (m_freeFrames.size() > m_maxCacheNums)
        m_freeFrames.pop_back();
}

void FrameCache::uninit()
{
    m_frames.clear();
    m_freeFrames.clear();
}

void FrameCache::addFrameToCache(const DecodeFrame& frame)
{
    if (m_frames.size() >= m_maxCacheNums)
        return;
    if (!m_freeFrames.empty())
        m_freeFrames.pop_back();
    m_frames[frame.pts] = frame;
}

qint64 FrameCache::getSmallestFramePts() const
{
    return m_frames.empty() ? -1 : m_frames.begin()->first;
}

qint64 FrameCache::getLargestFramePts() const
{
    return m_frames.empty() ? -1 : m_frames.rbegin()->first;
}

DecodeFrame FrameCache::getSmallestFrame() const
{
    return m_frames.empty() ? DecodeFrame() : m_frames.begin()->second;
}

DecodeFrame FrameCache::getFrameByOrder(unsigned i) const
{
    if (i >= m_frames.size())
        return DecodeFrame();
    auto it = m_frames.begin();
    std::advance(it, i);
    return it->second;
}

void FrameCache::eraseFrame(qint64 pts)
{
    const auto it = m_frames.find(pts);
    if (it == m_frames.end())
        return;
    m_freeFrames.push_back(it->second);
    m_frames.erase(it);
}

void FrameCache::clearAllCache()
{
    for (auto& [pts, frame] : m_frames)
        m_freeFrames.push_back(frame);
    m_frames.clear();
}
