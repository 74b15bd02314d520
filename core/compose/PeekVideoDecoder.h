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

    // A peek decodes the run of frames from a key frame to its target as fast as it can,
    // waiting for nothing else: more frame threads than playback, which keeps pace with the
    // clock.
    static constexpr int kPeekDecodeThreads = 8;

protected:
    int decodeThreadCount() const override { return kPeekDecodeThreads; }

private:
    // Whether decoding on from where the last request stopped reaches target (stream time
    // base) without passing a key frame a seek would land on.
    bool reachesByDecodingOn(qint64 target) const;

    // Stream time base; AV_NOPTS_VALUE when the next request must seek.
    qint64 m_lastFramePts = AV_NOPTS_VALUE;
    qint64 m_lastSentDts = AV_NOPTS_VALUE;
};
