#pragma once

#include "capture/PixelBufferRef.h"

#include <memory>

class PixelBufferPoolState;

// Reuses buffers of the same format and size, so a capture running at 60 frames a second
// does not allocate a picture per frame. Buffers still in use when the pool goes away are
// freed by their last release.
class PixelBufferPool
{
public:
    explicit PixelBufferPool(int maxIdleBuffers = 6);
    ~PixelBufferPool();

    PixelBufferPool(const PixelBufferPool&) = delete;
    PixelBufferPool& operator=(const PixelBufferPool&) = delete;

    // A buffer of that format and size, reused when one is idle; empty on failure.
    PixelBufferRef acquire(PixelBuffer::Format format, int width, int height);
    int idleCount() const;
    // Frees the idle buffers (after a size change, or to give memory back).
    void flush();

private:
    std::shared_ptr<PixelBufferPoolState> m_state;
};
