#include "recording/FrameRateLimiter.h"

#include <algorithm>
#include <cmath>

FrameRateLimiter::FrameRateLimiter(int frameRate)
    : m_intervalMs(1000.0 / std::max(1, frameRate))
{
}

int FrameRateLimiter::intervalMs(int frameRate)
{
    return std::max(1, 1000 / std::max(1, frameRate));
}

std::optional<qint64> FrameRateLimiter::place(qint64 timestampMs)
{
    if (m_lastPlacedMs >= 0 && timestampMs <= m_lastPlacedMs)
        return std::nullopt;
    if (!m_hasOrigin) {
        m_hasOrigin = true;
        m_originMs = timestampMs;
        m_lastSlot = 0;
        m_lastPlacedMs = timestampMs;
        return timestampMs;
    }
    const qint64 slot = std::llround(double(timestampMs - m_originMs) / m_intervalMs);
    if (slot <= m_lastSlot)
        return std::nullopt;
    const qint64 placed = m_originMs + std::llround(double(slot) * m_intervalMs);
    m_lastSlot = slot;
    m_lastPlacedMs = placed;
    return placed;
}

void FrameRateLimiter::restartPhase()
{
    m_hasOrigin = false;
}
