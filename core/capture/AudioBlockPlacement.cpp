/*
 * Decides where a block starts from its current offset and a running average of past offsets.
 */
#include "capture/AudioBlockPlacement.h"

#include <cmath>

namespace {
// How much each block moves the average offset: about the last fifty blocks count.
constexpr double kOffsetSmoothing = 0.02;
}

AudioBlockPlacement::AudioBlockPlacement(qint64 toleranceFrames, double steadyOffsetFrames)
    : m_tolerance(toleranceFrames)
    , m_steadyOffset(steadyOffsetFrames)
{
}

qint64 AudioBlockPlacement::place(qint64 stampedStart, qint64 end)
{
    const double offset = double(stampedStart - end);
    // A steady offset of 100 moves the average to 2, then 3.96.
    m_meanOffset += (offset - m_meanOffset) * kOffsetSmoothing;
    if (std::abs(offset) > double(m_tolerance)) {
        m_meanOffset = 0;
        return stampedStart;
    }
    if (std::abs(m_meanOffset) > m_steadyOffset) {
        const qint64 moved = std::llround(m_meanOffset);
        // Starts over, else the next block would be moved again for an offset already taken out.
        m_meanOffset = 0;
        return end + moved;
    }
    return end;
}
