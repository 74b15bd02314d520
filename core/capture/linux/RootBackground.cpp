/*
 * Supplies the pixels of the bare desktop for any area of one monitor. update() follows the
 * wallpaper property and wraps the pixmap it names in a picture; paint() then layers black, the
 * root's own background and that wallpaper, each covering the one before where it has pixels. The
 * root's own background is captured only when the wallpaper first fails to cover a requested area.
 */
#include "capture/linux/RootBackground.h"

#include "capture/linux/XRenderPainter.h"
#include "capture/linux/XcbConnection.h"

#include <QColor>

#include <cstdlib>

RootBackground::RootBackground(std::shared_ptr<XcbConnection> connection, XRenderPainter& painter,
                               const QRect& monitor)
    : m_connection(std::move(connection))
    , m_painter(painter)
    , m_monitor(monitor)
{
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
        m_connection->watchRootProperty(m_connection->atom(name));
}

// The published pixmap is not freed, since it belongs to whoever set the property. The flush sends
// the buffered requests.
RootBackground::~RootBackground()
{
    freePicture(m_publishedPicture);
    freePicture(m_ownPicture);
    if (m_ownPixmap)
        xcb_free_pixmap(m_connection->get(), m_ownPixmap);
    xcb_flush(m_connection->get());
}

void RootBackground::freePicture(xcb_render_picture_t& picture)
{
    m_painter.freePicture(picture);
    picture = 0;
}

xcb_pixmap_t RootBackground::publishedPixmap()
{
    xcb_connection_t* c = m_connection->get();
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, m_connection->root(), m_connection->atom(name), XCB_ATOM_PIXMAP, 0, 1), nullptr);
        xcb_pixmap_t pixmap = 0;
        // A property of another type comes back with no value bytes, so the length test rejects it
        // too. A pixmap of 0 moves on to the next name.
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            pixmap = *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply));
        std::free(reply);
        if (pixmap)
            return pixmap;
    }
    return 0;
}

void RootBackground::update()
{
    // The published wallpaper is asked for again only when its property changed.
    const quint64 changes = m_connection->rootPropertyChanges();
    if (m_propertyRead && changes == m_propertyChanges)
        return;
    m_propertyRead = true;
    // This count was taken before the property is read, so a change counted during the read makes
    // the next update() read again.
    m_propertyChanges = changes;
    const xcb_pixmap_t pixmap = publishedPixmap();
    if (pixmap != m_published)
        usePublished(pixmap);
}

void RootBackground::usePublished(xcb_pixmap_t pixmap)
{
    freePicture(m_publishedPicture);
    // Remembered even if the pixmap proves unusable, so that update() does not try the same one
    // again.
    m_published = pixmap;
    m_publishedRect = QRect();
    if (!pixmap)
        return;
    // A property may name a pixmap that is gone (its owner quit): ask before using it.
    xcb_connection_t* c = m_connection->get();
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), nullptr);
    if (!geometry)
        return;
    const int depth = geometry->depth;
    m_publishedRect = QRect(0, 0, geometry->width, geometry->height);
    std::free(geometry);
    // The format's depth must match the pixmap's. With a root 24 deep, a pixmap of depth 24 takes
    // the root visual's format, one of depth 32 the ARGB format, and one of depth 1 gets 0.
    const xcb_render_pictformat_t format = depth == m_connection->screen()->root_depth
        ? m_painter.formatForVisual(m_connection->screen()->root_visual)
        : (depth == 32 ? m_painter.argbFormat() : 0);
    m_publishedPicture = m_painter.createPicture(pixmap, format, false);
}

void RootBackground::takeRootBackground()
{
    xcb_connection_t* c = m_connection->get();
    const xcb_screen_t* screen = m_connection->screen();
    const xcb_render_pictformat_t format = m_painter.formatForVisual(screen->root_visual);
    const auto width = uint16_t(m_monitor.width());
    const auto height = uint16_t(m_monitor.height());
    const xcb_window_t probe = xcb_generate_id(c);
    // Override-redirect keeps window managers away; a parent-relative background paints the
    // root's own background, colour or tile, in the root's phase.
    const uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1};
    // The values must stand in the order of their mask bits. Parent-relative needs the parent's
    // depth, hence the copy from the parent.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, int16_t(m_monitor.x()), int16_t(m_monitor.y()),
                      width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    const uint32_t below = XCB_STACK_MODE_BELOW;
    // Without a sibling this means the bottom of the whole stack; done before mapping, so the
    // probe never shows above another window.
    xcb_configure_window(c, probe, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    xcb_map_window(c, probe);
    m_ownPixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, m_ownPixmap, screen->root, width, height);
    m_ownPicture = m_painter.createPicture(m_ownPixmap, format, false);
    // Windows are redirected while windows are excluded, so the probe's own pixmap holds its
    // whole background even where other windows cover it.
    xcb_render_picture_t probePicture = m_painter.createPicture(probe, format, false);
    m_painter.copy(probePicture, QRect(0, 0, width, height), m_ownPicture, QPoint(0, 0), false);
    freePicture(probePicture);
    xcb_destroy_window(c, probe);
    m_connection->sync();
}

void RootBackground::paint(xcb_render_picture_t target, const QRect& area, const QPoint& targetPos)
{
    // Black where nothing else can be had.
    m_painter.fill(target, QRect(targetPos, area.size()), Qt::black);
    // The own background goes under a wallpaper that covers only part of the area. With a
    // wallpaper 3200 wide and an area 400 wide at x 3000, the wallpaper then paints the left 200
    // pixels and the own background stays visible in the rest.
    if (!m_publishedPicture || !m_publishedRect.contains(area)) {
        if (!m_ownPicture)
            takeRootBackground();
        // The own pixmap starts at the monitor's corner: on a monitor at x 1920, root x 3000 is
        // read from 1080.
        const QRect part = area.intersected(m_monitor);
        m_painter.copy(m_ownPicture, part.translated(-m_monitor.topLeft()), target,
                       targetPos + (part.topLeft() - area.topLeft()), false);
    }
    if (m_publishedPicture) {
        const QRect part = area.intersected(m_publishedRect);
        m_painter.copy(m_publishedPicture, part, target, targetPos + (part.topLeft() - area.topLeft()), false);
    }
}
