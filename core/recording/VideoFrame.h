#pragma once

#include "capture/PixelBufferRef.h"

#include <QtGlobal>

// One BGRA picture copied out of a capture buffer, waiting for the encoder's worker. The copy
// comes from the encoder's pool: capture buffers go back to the capture at once, and a
// recording does not allocate a picture per frame.
struct VideoFrame
{
    PixelBufferRef buffer;
    qint64 timestampMs = 0;
};
