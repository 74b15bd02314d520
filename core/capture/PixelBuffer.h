#pragma once

#include <QSize>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class PixelBufferPoolState;

// A reference-counted picture in memory: BGRA8, NV12 (video or full range) or I420.
// retain() and release() may be called from any thread; the last release frees the
// memory or hands it back to the pool it came from.
class PixelBuffer
{
public:
    enum class Format {
        BGRA8,
        NV12VideoRange,
        NV12FullRange,
        I420,
    };

    static constexpr int kMaxPlanes = 3;
    static constexpr int kRowAlignment = 64;

    // A new buffer with one reference held by the caller, or null when the size is not
    // positive or the memory cannot be had.
    static PixelBuffer* create(Format format, int width, int height);
    // A buffer over memory that the caller provides (memory shared with another process, say),
    // laid out as create() lays it out; null when size is too small for that. owner keeps the
    // memory alive and is let go with the buffer; the buffer never frees memory itself.
    static PixelBuffer* createOver(Format format, int width, int height, std::uint8_t* memory,
                                   std::size_t size, std::shared_ptr<void> owner);
    // The bytes that create() allocates for that format and size.
    static std::size_t requiredSize(Format format, int width, int height);

    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    void retain();
    void release();
    int referenceCount() const { return m_references.load(std::memory_order_acquire); }

    Format format() const { return m_format; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    QSize size() const { return QSize(m_width, m_height); }
    std::size_t allocatedSize() const { return m_allocatedSize; }

    int planeCount() const { return m_planeCount; }
    std::uint8_t* planeData(int plane);
    const std::uint8_t* planeData(int plane) const;
    int planeStride(int plane) const;
    int planeWidth(int plane) const;
    int planeHeight(int plane) const;
    int planeBytesPerPixel(int plane) const;

    // Buffers alive in this process, pooled ones included.
    static int liveCount();

private:
    friend class PixelBufferPoolState;
    friend class PixelBufferPool;

    PixelBuffer(Format format, int width, int height);
    ~PixelBuffer();
    bool allocate();
    void layOut();

    std::atomic<int> m_references{1};
    Format m_format;
    int m_width;
    int m_height;
    int m_planeCount = 0;
    int m_strides[kMaxPlanes] = {};
    int m_planeWidths[kMaxPlanes] = {};
    int m_planeHeights[kMaxPlanes] = {};
    int m_bytesPerPixel[kMaxPlanes] = {};
    std::size_t m_offsets[kMaxPlanes] = {};
    std::size_t m_allocatedSize = 0;
    std::uint8_t* m_memory = nullptr;
    std::shared_ptr<void> m_memoryOwner;
    std::shared_ptr<PixelBufferPoolState> m_pool;
};
