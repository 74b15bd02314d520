#pragma once

#include "capture/PixelBuffer.h"

#include <utility>

// Holds one reference to a PixelBuffer for as long as it lives.
class PixelBufferRef
{
public:
    PixelBufferRef() = default;
    // Takes a new reference to buffer.
    explicit PixelBufferRef(PixelBuffer* buffer)
        : m_buffer(buffer)
    {
        if (m_buffer)
            m_buffer->retain();
    }
    // Takes over a reference that the caller already holds (as from PixelBuffer::create).
    static PixelBufferRef adopt(PixelBuffer* buffer)
    {
        PixelBufferRef ref;
        ref.m_buffer = buffer;
        return ref;
    }
    PixelBufferRef(const PixelBufferRef& other)
        : PixelBufferRef(other.m_buffer)
    {
    }
    PixelBufferRef(PixelBufferRef&& other) noexcept
        : m_buffer(std::exchange(other.m_buffer, nullptr))
    {
    }
    PixelBufferRef& operator=(PixelBufferRef other) noexcept
    {
        std::swap(m_buffer, other.m_buffer);
        return *this;
    }
    ~PixelBufferRef() { reset(); }

    void reset()
    {
        if (PixelBuffer* buffer = std::exchange(m_buffer, nullptr))
            buffer->release();
    }
    // Gives up the reference without releasing it.
    PixelBuffer* take() { return std::exchange(m_buffer, nullptr); }

    PixelBuffer* get() const { return m_buffer; }
    PixelBuffer* operator->() const { return m_buffer; }
    PixelBuffer& operator*() const { return *m_buffer; }
    explicit operator bool() const { return m_buffer != nullptr; }

private:
    PixelBuffer* m_buffer = nullptr;
};
