/*
 * Hands out buffers from the shared state, creating one when no idle buffer matches.
 */
#include "capture/PixelBufferPool.h"

#include "capture/PixelBufferPoolState.h"

PixelBufferPool::PixelBufferPool(int maxIdleBuffers)
    : m_state(std::make_shared<PixelBufferPoolState>(maxIdleBuffers))
{
}

PixelBufferPool::~PixelBufferPool()
{
    m_state->close();
}

PixelBufferRef PixelBufferPool::acquire(PixelBuffer::Format format, int width, int height)
{
    PixelBuffer* buffer = m_state->take(format, width, height);
    if (!buffer)
        buffer = PixelBuffer::create(format, width, height);
    if (!buffer)
        return {};
    // Set on every acquire, because release() clears it before recycling; without it the last
    // release would delete the buffer instead of returning it.
    buffer->m_pool = m_state;
    return PixelBufferRef::adopt(buffer);
}

int PixelBufferPool::idleCount() const
{
    return m_state->idleCount();
}

void PixelBufferPool::flush()
{
    m_state->flush();
}
