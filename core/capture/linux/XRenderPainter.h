#pragma once

#include <QColor>
#include <QHash>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <xcb/render.h>

#include <functional>
#include <memory>

class XcbConnection;

// Copies, blends, fills and scales between X pictures with the RENDER extension, so that the
// X server moves the pixels and the capture thread only sends requests. Targets are 32-bit
// ARGB pictures; sources without alpha come out opaque.
class XRenderPainter
{
public:
    // Null with a message when the server has no usable RENDER extension.
    static std::unique_ptr<XRenderPainter> create(std::shared_ptr<XcbConnection> connection, QString* errorText);
    ~XRenderPainter();

    XRenderPainter(const XRenderPainter&) = delete;
    XRenderPainter& operator=(const XRenderPainter&) = delete;

    xcb_render_pictformat_t argbFormat() const { return m_argbFormat; }
    // The picture format of windows of that visual, 0 when RENDER does not know it.
    xcb_render_pictformat_t formatForVisual(xcb_visualid_t visual) const;
    bool formatHasAlpha(xcb_render_pictformat_t format) const;

    // A picture of a window or pixmap; with includeInferiors it shows the children too.
    xcb_render_picture_t createPicture(xcb_drawable_t drawable, xcb_render_pictformat_t format,
                                       bool includeInferiors);
    void freePicture(xcb_render_picture_t picture);

    // Copies sourceRect of source to targetPos of target; blend draws it over what is there.
    void copy(xcb_render_picture_t source, const QRect& sourceRect, xcb_render_picture_t target,
              const QPoint& targetPos, bool blend);
    void fill(xcb_render_picture_t target, const QRect& rect, const QColor& color);

    // Lets draw paint a picture of nativeSize (origin at 0, 0), then makes target hold it at
    // targetSize: drawn straight into target when the sizes match (a size made even by one
    // pixel crops the last column or row), else through a staging picture and scaled.
    void paintScaled(xcb_render_picture_t target, const QSize& targetSize, const QSize& nativeSize,
                     const std::function<void(xcb_render_picture_t)>& draw);
    // Whether paintScaled draws straight into the target, each pixel where it was drawn.
    static bool drawsUnscaled(const QSize& targetSize, const QSize& nativeSize);

private:
    XRenderPainter(std::shared_ptr<XcbConnection> connection);
    bool loadFormats(QString* errorText);
    xcb_render_picture_t staging(const QSize& size);
    void releaseStaging();

    std::shared_ptr<XcbConnection> m_connection;
    xcb_render_pictformat_t m_argbFormat = 0;
    QHash<xcb_visualid_t, xcb_render_pictformat_t> m_visualFormats;
    QHash<xcb_render_pictformat_t, bool> m_formatAlpha;
    QSize m_stagingSize;
    xcb_pixmap_t m_stagingPixmap = 0;
    xcb_render_picture_t m_stagingPicture = 0;
};
