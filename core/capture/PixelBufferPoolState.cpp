/*
 * Keeps released buffers in a mutex-guarded list, oldest first, until take() finds one of the same
 * format and size. Buffers in the list have a reference count of zero and no pool pointer; take()
 * restores the count and PixelBufferPool::acquire() the pointer. After close() nothing is kept any
 * more.
 */
#include "capture/PixelBufferPoolState.h"

PixelBufferPoolState::PixelBufferPoolState(int maxIdle)
    : m_maxIdle(maxIdle)
{
}

PixelBufferPoolState::~PixelBufferPoolState()
{
    close();
}

void PixelBufferPoolState::destroy(PixelBuffer* buffer)
{
    delete buffer;
}

PixelBuffer* PixelBufferPoolState::take(PixelBuffer::Format format, int width, int height)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_idle.begin(); it != m_idle.end(); ++it) {
        PixelBuffer* buffer = *it;
        if (buffer->m_format == format && buffer->m_width == width && buffer->m_height == height) {
            m_idle.erase(it);
            buffer->m_references.store(1, std::memory_order_release);
            return buffer;
        }
    }
    return nullptr;
}

bool PixelBufferPoolState::recycle(PixelBuffer* buffer)
{
    PixelBuffer* evicted = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // On false, release() deletes the buffer itself.
        if (!m_open || m_maxIdle <= 0)
            return false;
        if (int(m_idle.size()) >= m_maxIdle) {
            // Sizes change rarely (a display resized): the oldest idle buffer goes first.
            evicted = m_idle.front();
            m_idle.erase(m_idle.begin());
        }
        m_idle.push_back(buffer);
    }
    // Freed outside the lock, so other threads need not wait for it; with nothing evicted this
    // deletes null, which does nothing.
    destroy(evicted);
    return true;
}

void PixelBufferPoolState::close()
{
    std::vector<PixelBuffer*> idle;
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
        // Swapping empties the list under the lock and leaves the freeing for afterwards. A second
        // close() finds it empty.
        idle.swap(m_idle);
    }
    for (PixelBuffer* buffer : idle)
        destroy(buffer);
}

void PixelBufferPoolState::flush()
{
    std::vector<PixelBuffer*> idle;
    {
        std::lock_guard lock(m_mutex);
        idle.swap(m_idle);
    }
    for (PixelBuffer* buffer : idle)
        destroy(buffer);
}

int PixelBufferPoolState::idleCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_idle.size());
}
