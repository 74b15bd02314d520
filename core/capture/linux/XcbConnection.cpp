/*
 * Owns the display connection and adds atom lookup, waiting for the server and change counting. To
 * follow changes, a caller first calls a watch method, then compares the count it saved with a new
 * one. Asking for a count drains the event queue, and discardEvents raises the counters on the
 * way. Both counters are fed by the same drain, so whoever empties the queue loses nothing for the
 * others.
 */
#include "capture/linux/XcbConnection.h"

#include <cstdlib>
#include <cstring>

std::shared_ptr<XcbConnection> XcbConnection::open(QString* errorText)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect hands back an object even when it fails, so the error has to be asked for and
    // the object still disconnected.
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        if (errorText)
            *errorText = QStringLiteral("cannot open the X display \"%1\"").arg(qEnvironmentVariable("DISPLAY"));
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // A display such as :0.1 gives screen number 1, so the iterator steps once. Running out of
    // screens leaves rem at 0.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(connection);
        if (errorText)
            *errorText = QStringLiteral("the X display has no screen %1").arg(screenNumber);
        return nullptr;
    }
    return std::shared_ptr<XcbConnection>(new XcbConnection(connection, it.data));
}

XcbConnection::XcbConnection(xcb_connection_t* connection, xcb_screen_t* screen)
    : m_connection(connection)
    , m_screen(screen)
{
}

XcbConnection::~XcbConnection()
{
    xcb_disconnect(m_connection);
}

xcb_atom_t XcbConnection::atom(const char* name)
{
    const QByteArray key(name);
    {
        std::lock_guard lock(m_atomMutex);
        auto it = m_atoms.constFind(key);
        if (it != m_atoms.constEnd())
            return it.value();
    }
    // The lock is not held during this round trip. Two threads may ask for the same name, but both
    // get the same atom.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    // A failed lookup is not cached, so the next call asks again.
    if (result != XCB_ATOM_NONE) {
        std::lock_guard lock(m_atomMutex);
        m_atoms.insert(key, result);
    }
    return result;
}

bool XcbConnection::sync()
{
    // The server handles a connection's requests in order, so a reply to this small one means the
    // earlier ones are done.
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    std::free(reply);
    return reply != nullptr && !hasError();
}

bool XcbConnection::check(xcb_void_cookie_t cookie)
{
    // Blocks until the outcome is known. The cookie must come from a _checked request, since other
    // errors go to the event queue.
    xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
    std::free(error);
    return error == nullptr;
}

void XcbConnection::discardEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // The top bit marks events sent by another client and is masked off. Errors have type 0
        // and fall through to default.
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            std::lock_guard lock(m_watchMutex);
            if (notify->window == root() && m_watchedRootProperties.contains(notify->atom))
                ++m_rootPropertyChanges;
            break;
        }
        // Only the root's substructure is selected, so each of these is about one of its children.
        case XCB_CREATE_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_REPARENT_NOTIFY:
        case XCB_CONFIGURE_NOTIFY:
        case XCB_GRAVITY_NOTIFY:
        case XCB_CIRCULATE_NOTIFY:
            ++m_rootChildrenChanges;
            break;
        default:
            break;
        }
        std::free(event);
    }
}

void XcbConnection::selectRootEvents(uint32_t mask)
{
    if ((m_rootEventMask | mask) == m_rootEventMask)
        return;
    // The server replaces the old mask, so the accumulated bits are sent to keep an earlier watch
    // alive.
    m_rootEventMask |= mask;
    // Nothing else selects root events on this connection.
    xcb_change_window_attributes(m_connection, root(), XCB_CW_EVENT_MASK, &m_rootEventMask);
}

void XcbConnection::watchRootProperty(xcb_atom_t property)
{
    std::lock_guard lock(m_watchMutex);
    selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    m_watchedRootProperties.insert(property);
}

quint64 XcbConnection::rootPropertyChanges()
{
    // Polling does not wait for the server, so the count covers only events that have already
    // arrived.
    discardEvents();
    return m_rootPropertyChanges.load();
}

void XcbConnection::watchRootChildren()
{
    std::lock_guard lock(m_watchMutex);
    selectRootEvents(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
}

quint64 XcbConnection::rootChildrenChanges()
{
    discardEvents();
    return m_rootChildrenChanges.load();
}
