#pragma once

#include <QtGlobal>

// Lets a layer's frames through at most at the recording's frame rate. Each frame that
// passes takes the next slot of one frame interval; a frame passes when its slot is due, give
// or take a quarter interval, so capture jitter of a few milliseconds costs no frames while
// the rate over time never exceeds the frame rate.
class FrameRateLimiter
{
public:
    explicit FrameRateLimiter(int frameRate);

    // 1000 / frameRate in whole milliseconds, at least 1.
    static int intervalMs(int frameRate);

    // True, taking the slot, when the frame at that time may pass.
    bool admit(qint64 timestampMs);

private:
    int m_intervalMs;
    int m_toleranceMs;
    qint64 m_lastSlotMs = -1; // none yet
};
