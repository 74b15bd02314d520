/*
 * Turns a Qt window handle into an X window id after asking the X server, over Qt's own
 * connection, whether that window exists.
 */
#include "capture/linux/NativeWindowResolver.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

quint32 resolveNativeWindowId(quint64 wid)
{
    // X ids have 32 bits; the cast below would cut a larger value down to some other window's id.
    if (wid == 0 || wid > 0xffffffffULL || !qGuiApp)
        return 0;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return 0;
    const auto window = xcb_window_t(wid);
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), &error);
    const bool exists = reply != nullptr;
    std::free(reply);
    std::free(error);
    return exists ? quint32(window) : 0;
}
