/*
 * Reads one monitor's rectangle of the root window back in a single blocking request, over a
 * connection opened for this call. A failed step leaves the result null.
 */
#include "capture/linux/X11ScreenGrab.h"

#include "capture/linux/RandrMonitors.h"
#include "capture/linux/XcbConnection.h"

#include <QDebug>

#include <cstdlib>

QImage X11ScreenGrab::grab(const QString& monitorName)
{
    QString error;
    const std::shared_ptr<XcbConnection> connection = XcbConnection::open(&error);
    if (!connection) {
        qWarning() << "[Screen][X11] 无法连接 X 服务器，取不到屏幕图像:" << error;
        return {};
    }
    const std::optional<QRect> monitor = RandrMonitors::find(*connection, monitorName);
    if (!monitor || monitor->isEmpty())
        return {};
    xcb_connection_t* c = connection->get();
    const QRect rect = *monitor;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection->root(), int16_t(rect.x()), int16_t(rect.y()),
                         uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
        nullptr);
    if (!reply)
        return {};
    QImage image;
    const int length = xcb_get_image_data_length(reply);
    // The view below takes four bytes per pixel, so a 16-bit root or a short reply gives a null
    // image. 1920x1080 needs 8294400 bytes.
    if ((reply->depth == 24 || reply->depth == 32) && length >= rect.width() * rect.height() * 4) {
        // The root's padding byte is no alpha: RGB32 reads it as opaque.
        const QImage view(xcb_get_image_data(reply), rect.width(), rect.height(), rect.width() * 4,
                          QImage::Format_RGB32);
        // The view only borrows the reply's memory. Converting to another format makes a deep
        // copy, so the reply can be freed before the image is returned.
        image = view.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    std::free(reply);
    return image;
}
