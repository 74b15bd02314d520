/*
 * Turns part of a producer's 32-bit picture into opaque BGRA, treating the producer's numbers as
 * claims to check. visibleRect() settles which part to keep; copy() then checks that the
 * rectangle's last byte lies inside the memory before it hands the rows one by one to
 * convertRow().
 */
#include "capture/linux/PipeWirePictureCopy.h"

#include "capture/PixelBuffer.h"

#include <QtEndian>

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>

#include <algorithm>
#include <cstring>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "pixels are read as little-endian words");

namespace PipeWirePictureCopy {

QRect visibleRect(spa_buffer* buffer, const QSize& frameSize)
{
    const QRect frame(QPoint(0, 0), frameSize);
    const auto* crop = static_cast<const spa_meta_region*>(
        spa_buffer_find_meta_data(buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
    if (!crop || !spa_meta_region_is_valid(crop))
        return frame;
    // The producer's numbers are cut to the frame before they can overflow a rectangle.
    const auto clampSide = [](std::uint32_t side, int limit) { return int(std::min<std::uint32_t>(side, std::uint32_t(limit))); };
    // A crop of 400x1080 at x 1800 in a 1920x1080 frame keeps its size here, and the intersection
    // below leaves 120x1080.
    const QRect wanted(crop->region.position.x, crop->region.position.y, clampSide(crop->region.size.width, frameSize.width()),
                       clampSide(crop->region.size.height, frameSize.height()));
    const QRect kept = wanted.intersected(frame);
    return kept.isEmpty() ? frame : kept;
}

void convertRow(const std::uint8_t* src, std::uint8_t* dst, int pixels, bool redFirst)
{
    for (int i = 0; i < pixels; ++i) {
        std::uint32_t p;
        std::memcpy(&p, src + 4 * i, 4);
        // Red and blue trade places: bytes 11 22 33 00 are read as 0x00332211, become 0x00112233
        // and are stored, with alpha, as 33 22 11 ff.
        if (redFirst)
            p = (p & 0x0000ff00u) | ((p & 0x000000ffu) << 16) | ((p >> 16) & 0x000000ffu);
        p |= 0xff000000u;
        std::memcpy(dst + 4 * i, &p, 4);
    }
}

bool copy(const std::uint8_t* memory, std::size_t size, std::size_t offset, std::int64_t stride, const QRect& rect,
          bool redFirst, PixelBuffer& target)
{
    if (!memory || rect.isEmpty() || rect.x() < 0 || rect.y() < 0 || stride <= 0)
        return false;
    if (target.format() != PixelBuffer::Format::BGRA8 || target.size() != rect.size())
        return false;
    const std::uint64_t rowEnd = std::uint64_t(rect.right() + 1) * 4;
    if (std::uint64_t(stride) < rowEnd || offset > size)
        return false;
    // bottom() is the index of the last row, which needs its pixels but not its padding: 1920x1080
    // from the origin with a stride of 8192 needs 1079 * 8192 + 7680 = 8846848 bytes, not 1080
    // full strides.
    const std::uint64_t end = std::uint64_t(offset) + std::uint64_t(rect.bottom()) * std::uint64_t(stride) + rowEnd;
    if (end > size)
        return false;
    std::uint8_t* out = target.planeData(0);
    const int outStride = target.planeStride(0);
    for (int y = 0; y < rect.height(); ++y) {
        const std::uint8_t* row = memory + offset + std::size_t(rect.y() + y) * std::size_t(stride) + std::size_t(rect.x()) * 4;
        convertRow(row, out + std::size_t(y) * std::size_t(outStride), rect.width(), redFirst);
    }
    return true;
}

}
