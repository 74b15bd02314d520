#include "recording/FrameRateLimiter.h"

#include <algorithm>

FrameRateLimiter::FrameRateLimiter(int frameRate)
    : m_intervalMs(intervalMs(frameRate))
    , m_toleranceMs(m_intervalMs / 4)
{
}

int FrameRateLimiter::intervalMs(int frameRate)
{
    return std::max(1, 1000 / std::max(1, frameRate));
}

bool FrameRateLimiter::admit(qint64 timestampMs)
{
    if (m_lastSlotMs < 0) {
        m_lastSlotMs = timestampMs;
        return true;
    }
    if (timestampMs < m_lastSlotMs + m_intervalMs - m_toleranceMs)
        return false;
    // A frame early within the tolerance takes its regular slot; after a gap the slots start
    // again from the frame, so no credit builds up for a burst.
    m_lastSlotMs = std::max(m_lastSlotMs + m_intervalMs, timestampMs - m_toleranceMs);
    return true;
}
