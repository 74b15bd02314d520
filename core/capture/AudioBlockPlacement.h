#pragma once

#include <QtGlobal>

// Where the next block of one stream of sound goes on a timeline of frames, given the frame its
// stamp names and the frame where the sound placed so far ends. Stamps wobble by a few
// milliseconds from block to block, and following each one would cut or pad the sound at every
// block. So a block follows on from the last one unless its stamp lies further off than the
// tolerance (then it goes where its stamp says), and an offset that persists, on average,
// beyond steadyOffsetFrames is taken out at once.
class AudioBlockPlacement
{
public:
    AudioBlockPlacement(qint64 toleranceFrames, double steadyOffsetFrames);

    // The frame the block starts at.
    qint64 place(qint64 stampedStart, qint64 end);
    // The next block is taken as one that follows on from nothing known.
    void reset() { m_meanOffset = 0; }

private:
    qint64 m_tolerance;
    double m_steadyOffset;
    double m_meanOffset = 0; // frames the blocks lie after the sound placed so far
};
