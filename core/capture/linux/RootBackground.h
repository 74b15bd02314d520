#pragma once

#include <QPoint>
#include <QRect>

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <memory>

class XRenderPainter;
class XcbConnection;

// What the desktop shows where no window lies, for painting over the places of excluded
// windows: the pixmap that wallpaper setters publish on the root window (_XROOTPMAP_ID or
// ESETROOT_PMAP_ID), else the root window's own background (a colour or tile set with
// xsetroot, say). The protocol cannot read that background back, so it is taken once from a
// window beneath all others whose background is its parent's: it shows exactly what the root
// shows there, so nobody sees it come and go.
class RootBackground
{
public:
    RootBackground(std::shared_ptr<XcbConnection> connection, XRenderPainter& painter, const QRect& monitor);
    ~RootBackground();

    RootBackground(const RootBackground&) = delete;
    RootBackground& operator=(const RootBackground&) = delete;

    // Looks for a newly published wallpaper; call once per frame before painting.
    void update();
    // Paints the background of area (root coordinates, within the monitor) at targetPos.
    void paint(xcb_render_picture_t target, const QRect& area, const QPoint& targetPos);

private:
    xcb_pixmap_t publishedPixmap();
    void usePublished(xcb_pixmap_t pixmap);
    void takeRootBackground();
    void freePicture(xcb_render_picture_t& picture);

    std::shared_ptr<XcbConnection> m_connection;
    XRenderPainter& m_painter;
    QRect m_monitor;
    // The count of wallpaper property changes when the property was last read.
    bool m_propertyRead = false;
    quint64 m_propertyChanges = 0;
    // The published wallpaper, tiled from the root's origin.
    xcb_pixmap_t m_published = 0;
    xcb_render_picture_t m_publishedPicture = 0;
    QRect m_publishedRect;
    // The root's own background over the monitor, once it was needed.
    xcb_pixmap_t m_ownPixmap = 0;
    xcb_render_picture_t m_ownPicture = 0;
};
