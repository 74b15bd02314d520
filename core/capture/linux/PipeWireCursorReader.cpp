/*
 * Turns the cursor metadata of a stream's buffer into reports to StreamCursor. read() checks and
 * copies the metadata, has bitmapImage() decode a bitmap if one came along, and passes the
 * position to report(), which maps it to the desktop. The last shape, position and hidden state
 * are kept between buffers, because a buffer may bring a position without a bitmap.
 * setVisibleRect() has to supply a non-empty rectangle before positions are reported.
 */
#include "capture/linux/PipeWireCursorReader.h"

#include "capture/StreamCursor.h"
#include "capture/WallClock.h"

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/raw.h>

#include <algorithm>
#include <cstring>

namespace {
// Where red, green, blue and alpha sit in a pixel's four bytes; alpha -1: opaque.
struct ByteOrder
{
    int red, green, blue, alpha;
};

// The format names spell the bytes in memory order: BGRA has blue in byte 0 and red in byte 2,
// hence {2, 1, 0, 3}. The x formats carry a fourth byte that is ignored.
std::optional<ByteOrder> byteOrder(std::uint32_t format)
{
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRA: return ByteOrder{2, 1, 0, 3};
    case SPA_VIDEO_FORMAT_BGRx: return ByteOrder{2, 1, 0, -1};
    case SPA_VIDEO_FORMAT_RGBA: return ByteOrder{0, 1, 2, 3};
    case SPA_VIDEO_FORMAT_RGBx: return ByteOrder{0, 1, 2, -1};
    case SPA_VIDEO_FORMAT_ARGB: return ByteOrder{1, 2, 3, 0};
    case SPA_VIDEO_FORMAT_xRGB: return ByteOrder{1, 2, 3, -1};
    case SPA_VIDEO_FORMAT_ABGR: return ByteOrder{3, 2, 1, 0};
    case SPA_VIDEO_FORMAT_xBGR: return ByteOrder{3, 2, 1, -1};
    default: return std::nullopt;
    }
}
}

PipeWireCursorReader::PipeWireCursorReader(const QRect& desktopGeometry)
    : m_desktopGeometry(desktopGeometry)
{
}

void PipeWireCursorReader::setVisibleRect(const QRect& visible)
{
    m_visible = visible;
}

void PipeWireCursorReader::read(spa_buffer* buffer)
{
    const spa_meta* meta = spa_buffer_find_meta(buffer, SPA_META_Cursor);
    // A buffer without usable cursor metadata changes nothing; the previous report stands.
    if (!meta || !meta->data || meta->size < sizeof(spa_meta_cursor))
        return;
    // The metadata is the producer's: read through copies, at offsets checked against its size.
    const auto* base = static_cast<const std::uint8_t*>(meta->data);
    spa_meta_cursor cursor;
    std::memcpy(&cursor, base, sizeof(cursor));
    // An invalid cursor is reported as not visible at its last known place. m_hidden keeps its
    // value, so a later valid cursor can show again without a new bitmap.
    if (!spa_meta_cursor_is_valid(&cursor)) {
        report(false, m_lastPosition);
        return;
    }
    // The offset is compared with the size before the subtraction, which is unsigned and would
    // otherwise wrap to a huge room.
    if (cursor.bitmap_offset >= sizeof(spa_meta_cursor) && cursor.bitmap_offset < meta->size
        && meta->size - cursor.bitmap_offset >= sizeof(spa_meta_bitmap)) {
        const std::size_t room = meta->size - cursor.bitmap_offset;
        spa_meta_bitmap bitmap;
        std::memcpy(&bitmap, base + cursor.bitmap_offset, sizeof(bitmap));
        // Format 0 brings no new bitmap; one without pixels hides the cursor.
        if (spa_meta_bitmap_is_valid(&bitmap)) {
            // Hidden lasts until a bitmap with pixels arrives; buffers that only move the cursor
            // do not lift it.
            if (bitmap.offset == 0 || bitmap.size.width == 0 || bitmap.size.height == 0) {
                m_hidden = true;
            } else if (std::optional<QImage> image = bitmapImage(base + cursor.bitmap_offset, room)) {
                m_hidden = false;
                const QPoint hotspot(cursor.hotspot.x, cursor.hotspot.y);
                // Producers may repeat the same bitmap; comparing picture and hot spot keeps an
                // unchanged shape from being reported again.
                if (hotspot != m_lastHotspot || *image != m_lastImage) {
                    m_lastImage = *image;
                    m_lastHotspot = hotspot;
                    StreamCursor::reportShape(*image, hotspot);
                }
            }
        }
    }
    m_lastPosition = QPoint(cursor.position.x, cursor.position.y);
    // Comes after reportShape(), since report() reads the current shape's serial and would
    // otherwise pair the position with the previous shape.
    report(!m_hidden, m_lastPosition);
}

std::optional<QImage> PipeWireCursorReader::bitmapImage(const void* at, std::size_t size)
{
    if (size < sizeof(spa_meta_bitmap))
        return std::nullopt;
    spa_meta_bitmap bitmap;
    std::memcpy(&bitmap, at, sizeof(bitmap));
    const std::optional<ByteOrder> order = byteOrder(bitmap.format);
    // Widened to 64 bits so that the products in the bounds checks below cannot overflow.
    const std::uint64_t width = bitmap.size.width;
    const std::uint64_t height = bitmap.size.height;
    if (!order || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || bitmap.stride <= 0
        || std::uint64_t(bitmap.stride) < width * 4 || bitmap.offset < sizeof(spa_meta_bitmap))
        return std::nullopt;
    // The last row needs only its pixels, not a full stride: 24x24 at offset 20 with stride 128
    // needs 20 + 23 * 128 + 96 = 3060 bytes.
    if (std::uint64_t(bitmap.offset) + (height - 1) * std::uint64_t(bitmap.stride) + width * 4 > size)
        return std::nullopt;
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    const auto* pixels = static_cast<const std::uint8_t*>(at) + bitmap.offset;
    // Compositors send premultiplied colour; a colour above its alpha shows a straight one.
    bool straight = false;
    for (int y = 0; y < int(height); ++y) {
        const std::uint8_t* in = pixels + std::size_t(y) * std::size_t(bitmap.stride);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < int(width); ++x, in += 4) {
            const int alpha = order->alpha < 0 ? 255 : in[order->alpha];
            const int red = in[order->red];
            const int green = in[order->green];
            const int blue = in[order->blue];
            // Premultiplied colour cannot exceed its alpha, so red 200 at alpha 128 proves
            // straight colour. One such pixel decides for the whole picture, which is why the
            // conversion waits until all pixels are read.
            straight = straight || std::max({red, green, blue}) > alpha;
            out[x] = qRgba(red, green, blue, alpha);
        }
    }
    if (straight) {
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qPremultiply(line[x]);
        }
    }
    return image;
}

void PipeWireCursorReader::report(bool visible, const QPoint& streamPosition)
{
    // Both sizes go into the scale below; an empty visible rectangle would divide by zero.
    if (m_visible.isEmpty() || m_desktopGeometry.isEmpty())
        return;
    // Example: with a visible part of 1280x720 at (100, 50) and a 1920x1080 desktop at (0, 0),
    // stream position (740, 410) becomes (640, 360) in the picture and, scaled by 1.5, (960, 540)
    // on the desktop.
    const QPoint inPicture = streamPosition - m_visible.topLeft();
    const qreal scaleX = qreal(m_desktopGeometry.width()) / m_visible.width();
    const qreal scaleY = qreal(m_desktopGeometry.height()) / m_visible.height();
    StreamCursor::State state;
    state.known = true;
    // A cursor outside the crop is reported as not visible, though its position is still mapped.
    state.visible = visible && m_visible.contains(streamPosition);
    state.position = m_desktopGeometry.topLeft() + QPoint(qRound(inPicture.x() * scaleX), qRound(inPicture.y() * scaleY));
    state.shapeSerial = StreamCursor::shape().serial;
    // Adding 500 rounds to the nearest millisecond: 1234567 us becomes 1235 ms, not 1234.
    state.reportedAtMs = (WallClock::nowUsec() + 500) / 1000;
    StreamCursor::report(state);
}
