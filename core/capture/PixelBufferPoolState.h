#pragma once

#include "capture/PixelBuffer.h"

#include <mutex>
#include <vector>

// The part of a PixelBufferPool that its buffers share, so that a buffer released after the
// pool is gone is simply freed.
class PixelBufferPoolState
{
public:
    explicit PixelBufferPoolState(int maxIdle);
    ~PixelBufferPoolState();

    // An idle buffer of that format and size with one reference, or null.
    PixelBuffer* take(PixelBuffer::Format format, int width, int height);
    // Keeps a buffer whose last reference went away; false when the caller must free it.
    bool recycle(PixelBuffer* buffer);
    void close();
    void flush();
    int idleCount() const;

private:
    static void destroy(PixelBuffer* buffer);

    mutable std::mutex m_mutex;
    std::vector<PixelBuffer*> m_idle;
    int m_maxIdle;
    bool m_open = true;
};
