/*
 * Keeps a chosen set of _NET_WM_STATE atoms in force on a window. add() finds or makes the one
 * NetWmState child of the window, merges the new atoms into m_states, and then writes the property
 * or sends client messages, depending on isManaged(). After that the two event filters carry on
 * alone: a Show event rewrites the property, and a WM_STATE change on a managed window repeats the
 * requests. Both ways work from m_states, which only grows.
 */
#include "platform/linux/NetWmState.h"

#include "platform/linux/XcbProperty.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace {
// Numbers fixed by the window manager standards: the action and source fields of the client
// messages, the WM_STATE values of a shown and a minimized window, and the desktop number that
// means all desktops.
const uint32_t kNetWmStateRemove = 0;
const uint32_t kNetWmStateAdd = 1;
const uint32_t kSourceApplication = 1;
const uint32_t kWmStateNormal = 1;
const uint32_t kWmStateIconic = 3;
const uint32_t kEveryDesktop = 0xFFFFFFFF;

// Asks the server, since a window may be on any X screen. XCB_WINDOW_NONE comes back when the
// window no longer exists; the reply is malloc'ed by XCB and must be freed here.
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
    if (!connection || !window || !window->handle())
        return;
    // Looking among the direct children keeps it to one object per window, so the filters are
    // installed once and later calls add to the same list.
    auto* kept = window->findChild<NetWmState*>(QString(), Qt::FindDirectChildrenOnly);
    if (!kept)
        kept = new NetWmState(window, connection);
    for (const QByteArray& name : names) {
        const xcb_atom_t atom = XcbProperty::atom(connection, name);
        // An atom that could not be interned is left out, as is one already kept.
        if (atom != XCB_ATOM_NONE && !kept->m_states.contains(atom))
            kept->m_states << atom;
    }
    if (kept->isManaged())
        kept->askManager();
    else
        kept->writeProperty();
}

// The atoms are looked up once, each with a round trip to the server, so that the native filter,
// which runs for every X event, only compares numbers. The window is the parent and deletes this
// object.
NetWmState::NetWmState(QWindow* window, xcb_connection_t* connection)
    : QObject(window)
    , m_window(window)
    , m_connection(connection)
    , m_property(XcbProperty::atom(connection, "_NET_WM_STATE"))
    , m_wmState(XcbProperty::atom(connection, "WM_STATE"))
    , m_desktop(XcbProperty::atom(connection, "_NET_WM_DESKTOP"))
    , m_sticky(XcbProperty::atom(connection, "_NET_WM_STATE_STICKY"))
    , m_skipTaskbar(XcbProperty::atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"))
    , m_attention(XcbProperty::atom(connection, "_NET_WM_STATE_DEMANDS_ATTENTION"))
{
    window->installEventFilter(this);
    // Application-wide, so events of other windows pass through as well and are sorted out by
    // window id. The filter's base class removes it on destruction.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool NetWmState::eventFilter(QObject* watched, QEvent* event)
{
    // Sent before Qt maps the window; Qt then adds its own states to the property.
    if (watched == m_window && event->type() == QEvent::Show)
        writeProperty();
    // Never consumes the event; Qt must still handle the Show itself.
    return false;
}

bool NetWmState::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, so it is masked off: 0x9c and 0x1c both
    // count as a property change.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (change->window != windowId())
        return false;
    if (change->atom == m_wmState) {
        // The manager has taken the window on: what it did not take from the property (written
        // too late, or not taken from a new window, as icewm does with stickiness) is asked now.
        if (isManaged()) {
            // Forgotten for the new mapping, so that an attention request already standing is
            // answered by askManager() below.
            m_attentionSeen = false;
            askManager();
        }
    } else if (change->atom == m_property) {
        dropAttentionWhenAsked();
    }
    return false;
}

xcb_window_t NetWmState::windowId() const
{
    // The handle is checked first because winId() would create a native window where there is
    // none.
    return m_window->handle() ? xcb_window_t(m_window->winId()) : XCB_WINDOW_NONE;
}

bool NetWmState::isManaged() const
{
    // WM_STATE is also the type of its own property, hence the atom twice. A missing property or
    // the withdrawn state, 0, means that no manager holds the window.
    const QList<uint32_t> state = XcbProperty::read32(m_connection, windowId(), m_wmState, m_wmState);
    return !state.isEmpty() && (state.first() == kWmStateNormal || state.first() == kWmStateIconic);
}

void NetWmState::writeProperty()
{
    const xcb_window_t id = windowId();
    if (id == XCB_WINDOW_NONE)
        return;
    // Read first because the write replaces the whole list: states put there by Qt or others are
    // kept, and the kept ones are appended if absent.
    QList<xcb_atom_t> atoms = XcbProperty::read32(m_connection, id, m_property, XCB_ATOM_ATOM);
    if (m_states.contains(m_skipTaskbar))
        atoms.removeAll(m_attention);
    for (xcb_atom_t atom : m_states)
        if (!atoms.contains(atom))
            atoms << atom;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_property, XCB_ATOM_ATOM, 32,
                        uint32_t(atoms.size()), atoms.constData());
    if (m_states.contains(m_sticky))
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_desktop, XCB_ATOM_CARDINAL, 32, 1,
                            &kEveryDesktop);
    xcb_flush(m_connection);
}

void NetWmState::askManager()
{
    // One message carries two states. Four states make two messages; three make one with the first
    // two and one with the third and XCB_ATOM_NONE.
    for (int i = 0; i < m_states.size(); i += 2)
        send(m_property, {kNetWmStateAdd, m_states.at(i), i + 1 < m_states.size() ? m_states.at(i + 1) : XCB_ATOM_NONE,
                          kSourceApplication});
    if (m_states.contains(m_sticky))
        send(m_desktop, {kEveryDesktop, kSourceApplication});
    // Also checked here, not just on a property change, since the request may already stand when
    // the window is taken on.
    dropAttentionWhenAsked();
}

void NetWmState::send(xcb_atom_t type, std::initializer_list<uint32_t> data)
{
    const xcb_window_t id = windowId();
    if (id == XCB_WINDOW_NONE)
        return;
    // Zeroed, so data fields the caller does not fill are sent as 0. There is room for five
    // values, which is the limit for the list passed in.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    // Sent to the root window with the substructure masks, which is where a window manager listens
    // for such requests.
    xcb_send_event(m_connection, false, rootOf(m_connection, id),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(m_connection);
}

void NetWmState::dropAttentionWhenAsked()
{
    // icewm marks a window it did not focus when it was mapped as asking for attention, and lists
    // such a window in its taskbar whether it skips the taskbar or not.
    if (!m_states.contains(m_skipTaskbar))
        return;
    const bool asked = XcbProperty::read32(m_connection, windowId(), m_property, XCB_ATOM_ATOM).contains(m_attention);
    // Acts on the change from not asked to asked: the first sighting sends one removal, further
    // notices with the state still set send none, and once it has gone a new request is answered
    // again.
    if (asked && !m_attentionSeen)
        send(m_property, {kNetWmStateRemove, m_attention, XCB_ATOM_NONE, kSourceApplication});
    m_attentionSeen = asked;
}
