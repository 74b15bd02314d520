#pragma once

#include <QtGlobal>

#include <optional>

// Places a layer's frames on the grid of the recording's frame rate. The first frame sets
// the grid's phase (captures keep theirs: they run on a steady schedule at the recording's
// rate, and skip whole periods after a stall). Every later frame takes the
// nearest slot (or, when it woke late, the free slot after the last one placed), and a slot
// takes one frame at most. Captures run at the recording's rate, so a frame lies within a
// few milliseconds of its slot: placing it there keeps the file's frames evenly spaced
// despite the jitter of the capture's wake-ups, and the rate never exceeds the frame rate.
class FrameRateLimiter
{
public:
    explicit FrameRateLimiter(int frameRate);

    // 1000 / frameRate in whole milliseconds, at least 1.
    static int intervalMs(int frameRate);

    // The time of the slot a frame taken at timestampMs goes into; nothing when that slot is
    // taken already or the frame is not later than the last one placed.
    std::optional<qint64> place(qint64 timestampMs);
    // The next frame sets a new phase: after a pause the frames no longer lie on the old grid.
    void restartPhase();

private:
    double m_intervalMs;
    bool m_hasOrigin = false;
    double m_originMs = 0; // slot 0 of the grid
    qint64 m_lastSlot = 0;
    qint64 m_lastPlacedMs = -1; // none yet
};
