#pragma once

#include "compose/DecodeFrame.h"

#include <QList>

#include <map>

// A bounded store of decoded frames ordered by pts, with back-pressure rather than eviction:
// a full store refuses new frames until the consumer erases one. It has no lock of its own;
// the owning decoder calls it under its mutex. A frame that leaves the store stays referenced
// by its free slot until the slot is used again, so a consumer's copy is never the last one
// by surprise inside the lock.
class FrameCache
{
public:
    FrameCache() = default;
    ~FrameCache();

    // Capacity n, at least 2.
    void init(unsigned n);
    void uninit();
    unsigned getMaxCacheNums() const { return m_maxCacheNums; }

    // Dropped when full; a frame with a cached pts replaces that frame.
    void addFrameToCache(const DecodeFrame& frame);
    bool hasFreeSpace() const { return m_frames.size() < m_maxCacheNums; }
    bool hasValidFrame() const { return !m_frames.empty(); }
    qint64 getSmallestFramePts() const;
    qint64 getLargestFramePts() const;
    DecodeFrame getSmallestFrame() const;
    // The i-th frame in ascending pts (0 = oldest), or an empty record.
    DecodeFrame getFrameByOrder(unsigned i) const;
    void eraseFrame(qint64 pts);
    void clearAllCache();

private:
    unsigned m_maxCacheNums = 0;
    std::map<qint64, DecodeFrame> m_frames;
    QList<DecodeFrame> m_freeFrames;
};
