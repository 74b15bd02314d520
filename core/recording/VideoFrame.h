#pragma once

#include "capture/PixelBufferRef.h"

#include <QtGlobal>

// One captured BGRA picture waiting for the encoder's worker. It holds a reference to the
// capture's own buffer, so the picture is never copied on its way to the encoder; the
// capture reuses the buffer once the worker has converted it.
struct VideoFrame
{
    PixelBufferRef buffer;
    qint64 timestampMs = 0;
};
