#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

struct spa_buffer;

// Reads the cursor a stream sends beside its pictures (SPA_META_Cursor) and reports it to
// StreamCursor: the hot spot mapped from the stream's pixels to the desktop rectangle the stream
// shows, whether it is shown, and a new shape whenever its bitmap changes. Everything the
// producer says about the bitmap's place and size is checked against the metadata's size.
class PipeWireCursorReader
{
public:
    // The largest bitmap side taken.
    static constexpr int kMaxSide = 1024;

    explicit PipeWireCursorReader(const QRect& desktopGeometry);

    // The part of the stream's frames the pictures show (the producer's crop), in stream pixels.
    void setVisibleRect(const QRect& visible);
    void read(spa_buffer* buffer);

    // A bitmap of the cursor metadata as a premultiplied ARGB32 picture; nothing when it is not
    // one of the 32-bit RGB formats or lies outside size bytes.
    static std::optional<QImage> bitmapImage(const void* bitmap, std::size_t size);

private:
    void report(bool visible, const QPoint& streamPosition);

    QRect m_desktopGeometry;
    QRect m_visible;
    bool m_hidden = false; // the last bitmap was an empty one: the cursor is hidden
    QImage m_lastImage;
    QPoint m_lastHotspot;
    QPoint m_lastPosition;
};
