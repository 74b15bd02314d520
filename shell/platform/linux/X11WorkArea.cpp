/*
 * Reads the window manager's work area from the root window and turns it into the free part of one
 * screen in Qt's logical units. availableGeometry() cuts current() with the screen in X pixels and
 * scales the result back. When there is no work area or it does not touch the screen, Qt's own
 * answer is returned.
 */
#include "platform/linux/X11WorkArea.h"

#include "platform/linux/XcbProperty.h"

#include <QScreen>

QRect X11WorkArea::current()
{
    xcb_connection_t* connection = XcbProperty::connection();
    if (!connection)
        return QRect();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const QList<uint32_t> area = XcbProperty::read32(
        connection, root, XcbProperty::atom(connection, "_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    const QList<uint32_t> desktop = XcbProperty::read32(
        connection, root, XcbProperty::atom(connection, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    if (area.size() < 4)
        return QRect();
    // Four values per desktop.
    qsizetype index = desktop.isEmpty() ? 0 : qsizetype(desktop.first()) * 4;
    // Desktop 2 needs values 8 to 11; if the list holds only four, the first set is used instead
    // of reading past the end.
    if (index + 4 > area.size())
        index = 0;
    return QRect(int(area[index]), int(area[index + 1]), int(area[index + 2]), int(area[index + 3]));
}

QRect X11WorkArea::availableGeometry(const QScreen& screen)
{
    const QRect logical = screen.geometry();
    const QRect work = current();
    if (!work.isValid())
        return screen.availableGeometry();
    const qreal ratio = screen.devicePixelRatio();
    const QRect native(logical.topLeft() * ratio, logical.size() * ratio);
    const QRect free = native & work;
    if (free.isEmpty())
        return screen.availableGeometry();
    // Scales the offset and size back. At ratio 2, a 1920x1080 screen at 0,0 is 3840x2160 pixels;
    // a work area 2080 pixels high gives a logical height of 1040.
    return QRect(logical.x() + qRound((free.x() - native.x()) / ratio),
                 logical.y() + qRound((free.y() - native.y()) / ratio), qRound(free.width() / ratio),
                 qRound(free.height() / ratio));
}
