#pragma once

#include "capture/PixelBuffer.h"

#include <QRegion>
#include <QSize>
#include <QString>

#include <xcb/render.h>
#include <xcb/shm.h>

#include <memory>
#include <vector>

class XcbConnection;
class XRenderPainter;

// BGRA frames in MIT-SHM segments that the X server writes into directly, each wrapped in a
// PixelBuffer, so a captured picture is never copied by the capture. A frame is reused once
// every consumer has released its buffer. Where the server shares pixmaps, a frame is an SHM
// pixmap that RENDER draws into; elsewhere RENDER draws into one server-side picture and
// shm_get_image copies it into the segment.
class XcbShmFramePool
{
public:
    struct Frame
    {
        PixelBuffer* buffer = nullptr; // the pool's own reference
        xcb_shm_seg_t segment = 0;
        xcb_render_picture_t picture = 0; // the SHM pixmap's picture, 0 without shared pixmaps
        QRegion stale; // where the picture no longer shows the screen; all of it at first
    };

    // Null with a message when the server cannot share memory with this process.
    static std::unique_ptr<XcbShmFramePool> create(std::shared_ptr<XcbConnection> connection,
                                                   XRenderPainter& painter, const QSize& size,
                                                   int maxFrames, bool allowSharedPixmaps,
                                                   QString* errorText);
    ~XcbShmFramePool();

    XcbShmFramePool(const XcbShmFramePool&) = delete;
    XcbShmFramePool& operator=(const XcbShmFramePool&) = delete;

    // A frame that no consumer holds, made when needed; null when all maxFrames are held.
    Frame* acquire();
    // Where to draw the next picture of frame.
    xcb_render_picture_t target(const Frame& frame) const;
    // A target keeps its last picture, so only what has changed since needs drawing: area is
    // added to every target's stale area, and a target drawn whole has none.
    void markChanged(const QRegion& area);
    const QRegion& stale(const Frame& frame) const;
    void markDrawn(Frame& frame);
    // Waits until what was drawn to target(frame) is in the frame's memory; false when the
    // connection broke.
    bool complete(const Frame& frame);
    bool usesSharedPixmaps() const { return m_sharedPixmaps; }
    int frameCount() const { return int(m_frames.size()); }

private:
    XcbShmFramePool(std::shared_ptr<XcbConnection> connection, XRenderPainter& painter, const QSize& size,
                    int maxFrames, bool sharedPixmaps);
    Frame* makeFrame();

    std::shared_ptr<XcbConnection> m_connection;
    XRenderPainter& m_painter;
    QSize m_size;
    int m_rowPixels;
    int m_maxFrames;
    bool m_sharedPixmaps;
    std::vector<Frame> m_frames;
    uint32_t m_stagingPixmap = 0;
    xcb_render_picture_t m_stagingPicture = 0;
    QRegion m_stagingStale;
};
