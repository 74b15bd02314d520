#pragma once

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>

#include <vector>

class XcbConnection;

// The application windows that the window manager lists (EWMH _NET_CLIENT_LIST_STACKING,
// else _NET_CLIENT_LIST, else the mapped windows below the root), with what they say of
// themselves.
class EwmhWindowList
{
public:
    struct Window
    {
        xcb_window_t id = 0;
        QString title;       // _NET_WM_NAME, else WM_NAME
        qint64 pid = 0;      // _NET_WM_PID
        QString windowClass; // the class part of WM_CLASS
        bool systemChrome = false; // a desktop or a dock (panel), by _NET_WM_WINDOW_TYPE
        QRect rect;          // the window itself, without frame, in root coordinates
        QMargins frameExtents; // the window manager's frame around rect (_NET_FRAME_EXTENTS)
        bool viewable = false; // mapped, and so are its ancestors

        QRect frameRect() const { return rect.marginsAdded(frameExtents); }
    };

    // Bottom of the stack first.
    static std::vector<Window> windows(XcbConnection& connection);
    // The largest picture of _NET_WM_ICON, null when there is none.
    static QImage icon(XcbConnection& connection, xcb_window_t window);

private:
    static std::vector<xcb_window_t> clientIds(XcbConnection& connection);
};
