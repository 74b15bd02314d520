#include "platform/linux/NetWmState.h"

#include "platform/linux/XcbProperty.h"

#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {
const uint32_t kNetWmStateAdd = 1;
const uint32_t kSourceApplication = 1;

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    const xcb_window_t root = reply ? reply->root : XCB_WINDOW_NONE;
    std::free(reply);
    return root;
}
} // namespace

void NetWmState::add(QWindow* window, const QList<QByteArray>& names)
{
    xcb_connection_t* connection = XcbProperty::connection();
    if (!connection || !window)
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t property = XcbProperty::atom(connection, "_NET_WM_STATE");
    QList<xcb_atom_t> wanted;
    for (const QByteArray& name : names)
        wanted << XcbProperty::atom(connection, name);

    if (window->isVisible()) {
        const xcb_window_t root = rootOf(connection, id);
        for (int i = 0; i < wanted.size(); i += 2) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = id;
            event.type = property;
            event.data.data32[0] = kNetWmStateAdd;
            event.data.data32[1] = wanted.at(i);
            event.data.data32[2] = i + 1 < wanted.size() ? wanted.at(i + 1) : 0;
            event.data.data32[3] = kSourceApplication;
            xcb_send_event(connection, false, root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&event));
        }
    } else {
        QList<xcb_atom_t> atoms = XcbProperty::read32(connection, id, property, XCB_ATOM_ATOM);
        for (xcb_atom_t atom : wanted)
            if (!atoms.contains(atom))
                atoms << atom;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_ATOM, 32,
                            uint32_t(atoms.size()), atoms.constData());
    }
    xcb_flush(connection);
}
