#pragma once

#include "compose/DecodeFrame.h"

#include <list>
#include <map>

// Bounded store of decoded frames between a decoder thread and its consumer, ordered by
// pts. Nothing leaves it on its own: the producer waits while it is full, the consumer
// erases what it has used. No lock of its own; the owning decoder's mutex guards it.
class FrameCache
{
public:
    FrameCache() = default;
    ~FrameCache() = default;

    // Capacity n, at least 2.
    void init(unsigned n);
    void uninit();
    unsigned getMaxCacheNums() const { return m_maxCacheNums; }

    // Dropped when full; a frame with a cached pts replaces the cached one.
    void addFrameToCache(const DecodeFrame& frame);
    bool hasFreeSpace() const { return m_frames.size() < m_maxCacheNums; }
    bool hasValidFrame() const { return !m_frames.empty(); }
    qint64 getSmallestFramePts() const;
    qint64 getLargestFramePts() const;
    DecodeFrame getSmallestFrame() const;
    // The i-th frame in ascending pts order, 0 the oldest.
    DecodeFrame getFrameByOrder(unsigned i) const;
    void eraseFrame(qint64 pts);
    void clearAllCache();

private:
    unsigned m_maxCacheNums = 0;
    std::map<qint64, DecodeFrame> m_frames;
    // One entry per free place; it keeps the last frame that left through it until reused.
    std::list<DecodeFrame> m_freeFrames;
};
