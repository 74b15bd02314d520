#pragma once

#include "compose/DecodeFrame.h"
#include "compose/VideoDecoder.h"

// Decodes exactly one frame on demand, on the caller's thread: for scrubbing, the first
// picture and the crop dialog. One thread at a time; no lock.
class PeekVideoDecoder : public VideoDecoder
{
public:
    // The first frame at or after source time ms; empty when there is none.
    DecodeFrame peekFrameByMs(qint64 ms);
};
