#pragma once

#include <QtGlobal>

#include <optional>

// Keeps a layer's frames to the recording's frame rate and evenly spaced, where they were
// taken. The recording clock is cut into slots of one frame interval from its start (reading
// 0); a slot takes one frame at most, the one nearest to it (or, when a frame woke late, the
// free slot after the last one filled). Captures wake a little after their slots, by a varying
// amount: a frame goes to its slot plus how late the frames have been of late, so the frames
// stay evenly spaced and lie, on average, at the times they were taken, which is when their
// pictures show. Screen captures run on the same grid (the recording phases them to it).
class FrameRateLimiter
{
public:
    explicit FrameRateLimiter(int frameRate);

    // 1000 / frameRate in whole milliseconds, at least 1.
    static int intervalMs(int frameRate);

    // The time a frame taken at timestampMs (on the recording clock) is placed at; nothing
    // when its slot is taken already, it is not later than the last one placed, or it was taken
    // before the start.
    std::optional<qint64> place(qint64 timestampMs);

private:
    double m_intervalMs;
    bool m_hasSlot = false;
    qint64 m_lastSlot = 0;
    qint64 m_lastTakenMs = -1; // none yet
    qint64 m_lastPlacedMs = -1;
    double m_meanLatenessMs = 0;
};
