/*
 * Lays out up to three picture planes in one block of memory and counts the references to it. A
 * picture comes from create(), which allocates, or from createOver(), which borrows; both rely on
 * layOut() for strides, offsets and total size, so the two kinds look the same to readers. The
 * last release() offers the buffer to its pool and deletes it when there is none or the pool
 * declines.
 */
#include "capture/PixelBuffer.h"

#include "capture/PixelBufferPoolState.h"

#include <cstdlib>
#include <new>

namespace {
std::atomic<int> g_liveBuffers{0};

// Rounds a positive value up to a multiple of alignment: with 64, 100 gives 163 / 64 = 2, so 128,
// while 128 stays 128.
int alignUp(int value, int alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}
}

PixelBuffer* PixelBuffer::create(Format format, int width, int height)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return nullptr;
    auto* buffer = new (std::nothrow) PixelBuffer(format, width, height);
    if (!buffer)
        return nullptr;
    // On failure m_memory is still null, so the destructor's free() does nothing.
    if (!buffer->allocate()) {
        delete buffer;
        return nullptr;
    }
    return buffer;
}

PixelBuffer* PixelBuffer::createOver(Format format, int width, int height, std::uint8_t* memory,
                                     std::size_t size, std::shared_ptr<void> owner)
{
    if (!memory || width <= 0 || height <= 0 || width > 16384 || height > 16384
        || reinterpret_cast<std::uintptr_t>(memory) % kRowAlignment != 0)
        return nullptr;
    auto* buffer = new (std::nothrow) PixelBuffer(format, width, height);
    if (!buffer)
        return nullptr;
    // The layout must be known before size can be checked. Until memory is assigned below,
    // deleting the buffer leaves the caller's memory untouched.
    buffer->layOut();
    if (buffer->m_allocatedSize > size) {
        delete buffer;
        return nullptr;
    }
    buffer->m_memory = memory;
    // A set owner is also the mark by which the destructor knows not to free the memory.
    buffer->m_memoryOwner = std::move(owner);
    return buffer;
}

std::size_t PixelBuffer::requiredSize(Format format, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // A temporary without memory runs the same layOut() as create(), so the two sizes cannot drift
    // apart. It counts in liveCount() until it goes out of scope.
    PixelBuffer layout(format, width, height);
    layout.layOut();
    return layout.m_allocatedSize;
}

PixelBuffer::PixelBuffer(Format format, int width, int height)
    : m_format(format)
    , m_width(width)
    , m_height(height)
{
    g_liveBuffers.fetch_add(1, std::memory_order_relaxed);
}

PixelBuffer::~PixelBuffer()
{
    if (!m_memoryOwner)
        std::free(m_memory);
    g_liveBuffers.fetch_sub(1, std::memory_order_relaxed);
}

bool PixelBuffer::allocate()
{
    layOut();
    // aligned_alloc wants a size that is a multiple of the alignment. The total is one because
    // every stride is a multiple of kRowAlignment.
    m_memory = static_cast<std::uint8_t*>(std::aligned_alloc(kRowAlignment, m_allocatedSize));
    return m_memory != nullptr;
}

void PixelBuffer::layOut()
{
    // Rounding up gives an odd last column or row its own chroma sample. A 101x51 I420 picture has
    // 51x26 chroma planes: strides 128, 64 and 64, offsets 0, 6528 and 8192, total 9856 bytes.
    const int chromaWidth = (m_width + 1) / 2;
    const int chromaHeight = (m_height + 1) / 2;
    switch (m_format) {
    case Format::BGRA8:
        m_planeCount = 1;
        m_planeWidths[0] = m_width;
        m_planeHeights[0] = m_height;
        m_bytesPerPixel[0] = 4;
        break;
    case Format::NV12VideoRange:
    case Format::NV12FullRange:
        m_planeCount = 2;
        m_planeWidths[0] = m_width;
        m_planeHeights[0] = m_height;
        m_bytesPerPixel[0] = 1;
        m_planeWidths[1] = chromaWidth;
        m_planeHeights[1] = chromaHeight;
        m_bytesPerPixel[1] = 2;
        break;
    case Format::I420:
        m_planeCount = 3;
        m_planeWidths[0] = m_width;
        m_planeHeights[0] = m_height;
        m_bytesPerPixel[0] = 1;
        for (int plane = 1; plane < 3; ++plane) {
            m_planeWidths[plane] = chromaWidth;
            m_planeHeights[plane] = chromaHeight;
            m_bytesPerPixel[plane] = 1;
        }
        break;
    }
    std::size_t total = 0;
    for (int plane = 0; plane < m_planeCount; ++plane) {
        m_strides[plane] = alignUp(m_planeWidths[plane] * m_bytesPerPixel[plane], kRowAlignment);
        m_offsets[plane] = total;
        total += std::size_t(m_strides[plane]) * std::size_t(m_planeHeights[plane]);
    }
    m_allocatedSize = total;
}

void PixelBuffer::retain()
{
    // Relaxed is enough, since the caller already holds a reference and the count cannot reach
    // zero meanwhile.
    m_references.fetch_add(1, std::memory_order_relaxed);
}

void PixelBuffer::release()
{
    // The acquire-release order makes other threads' writes to the picture visible before it is
    // reused or deleted.
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Moved out first, because an idle buffer that still pointed at the pool state holding it
    // would form a cycle. The local pointer also keeps the state alive during recycle(), after
    // which another thread may already own this buffer.
    std::shared_ptr<PixelBufferPoolState> pool = std::move(m_pool);
    if (pool && pool->recycle(this))
        return;
    delete this;
}

std::uint8_t* PixelBuffer::planeData(int plane)
{
    if (plane < 0 || plane >= m_planeCount)
        return nullptr;
    return m_memory + m_offsets[plane];
}

const std::uint8_t* PixelBuffer::planeData(int plane) const
{
    return const_cast<PixelBuffer*>(this)->planeData(plane);
}

int PixelBuffer::planeStride(int plane) const
{
    return plane >= 0 && plane < m_planeCount ? m_strides[plane] : 0;
}

int PixelBuffer::planeWidth(int plane) const
{
    return plane >= 0 && plane < m_planeCount ? m_planeWidths[plane] : 0;
}

int PixelBuffer::planeHeight(int plane) const
{
    return plane >= 0 && plane < m_planeCount ? m_planeHeights[plane] : 0;
}

int PixelBuffer::planeBytesPerPixel(int plane) const
{
    return plane >= 0 && plane < m_planeCount ? m_bytesPerPixel[plane] : 0;
}

int PixelBuffer::liveCount()
{
    return g_liveBuffers.load(std::memory_order_relaxed);
}
