/*
 * Wraps pairs of XCB requests and replies so that callers get plain values and have no reply to
 * free. Each lookup waits for the server, and a failed one yields XCB_ATOM_NONE or an empty list.
 */
#include "platform/linux/XcbProperty.h"

#include <QGuiApplication>

#include <cstdlib>

xcb_connection_t* XcbProperty::connection()
{
    // qGuiApp is null before the application object exists, and the interface is null on other
    // platforms.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t XcbProperty::atom(xcb_connection_t* connection, const QByteArray& name)
{
    // The false makes the server create an unknown atom, so XCB_ATOM_NONE means that the request
    // failed.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

QList<uint32_t> XcbProperty::read32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                    xcb_atom_t type)
{
    QList<uint32_t> values;
    // The limit counts 32-bit units: values after the first 1024 are cut off.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, false, window, property, type, 0, 1024), nullptr);
    if (reply && reply->type == type && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes, so 16 bytes give four values.
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            values << data[i];
    }
    std::free(reply);
    return values;
}
