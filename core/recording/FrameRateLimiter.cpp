#include "recording/FrameRateLimiter.h"

#include <algorithm>
#include <cmath>

namespace {
// How late, in frame intervals, a frame may be for the slot after the last one filled.
constexpr double kLateFillShare = 0.75;
// How much each frame moves the average lateness: about the last second of frames counts,
// and the spacing changes by a fraction of a millisecond at most.
constexpr double kLatenessSmoothing = 1.0 / 32;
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
    // Frames from before the recording's start are not its own.
    if (timestampMs < 0 || (m_lastTakenMs >= 0 && timestampMs <= m_lastTakenMs))
        return std::nullopt;
    const double half = m_intervalMs / 2;
    // The slot is the one nearest to the frame less the frames' usual lateness: frames of a
    // capture whose phase lies near the middle between two slots keep to their own.
    const double time = double(timestampMs) - (m_hasSlot ? m_meanLatenessMs : 0.0);
    qint64 slot = std::llround(time / m_intervalMs);
    if (m_hasSlot) {
        // A frame woken late fills the slot after the last one rather than leaving it empty.
        const double nextSlotMs = double(m_lastSlot + 1) * m_intervalMs;
        if (slot > m_lastSlot + 1 && time - nextSlotMs < kLateFillShare * m_intervalMs)
            slot = m_lastSlot + 1;
        if (slot <= m_lastSlot)
            return std::nullopt;
    }
    const double slotMs = double(slot) * m_intervalMs;
    const double lateness = double(timestampMs) - slotMs;
    // One frame that woke very late moves the average by little.
    m_meanLatenessMs = m_hasSlot ? m_meanLatenessMs + std::clamp(lateness - m_meanLatenessMs, -half, half) * kLatenessSmoothing
                                 : lateness;
    m_meanLatenessMs = std::clamp(m_meanLatenessMs, -half, half);
    m_hasSlot = true;
    m_lastSlot = slot;
    m_lastTakenMs = timestampMs;
    m_lastPlacedMs = std::max(m_lastPlacedMs + 1, qint64(std::llround(slotMs + m_meanLatenessMs)));
    return m_lastPlacedMs;
}
