#include "recording/FrameRateLimiter.h"

#include <algorithm>
#include <cmath>

namespace {
// How late, in frame intervals, a frame may be for the slot after the last one placed.
constexpr double kLateFillShare = 0.75;
}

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
    const double time = double(timestampMs);
    if (!m_hasOrigin) {
        m_hasOrigin = true;
        m_originMs = time;
        m_lastSlot = 0;
        m_lastPlacedMs = timestampMs;
        return timestampMs;
    }
    qint64 slot = std::llround((time - m_originMs) / m_intervalMs);
    // A frame woken late fills the slot after the last one rather than leaving it empty.
    const double nextSlotMs = m_originMs + double(m_lastSlot + 1) * m_intervalMs;
    if (slot > m_lastSlot + 1 && time - nextSlotMs < kLateFillShare * m_intervalMs)
        slot = m_lastSlot + 1;
    if (slot <= m_lastSlot)
        return std::nullopt;
    const double slotMs = m_originMs + double(slot) * m_intervalMs;
    const qint64 placed = std::max(m_lastPlacedMs + 1, qint64(std::llround(slotMs)));
    m_lastSlot = slot;
    m_lastPlacedMs = placed;
    return placed;
}

void FrameRateLimiter::restartPhase()
{
    m_hasOrigin = false;
}
