#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <xcb/xcb.h>

#include <atomic>
#include <memory>
#include <mutex>

// One connection to the X server of $DISPLAY, shared by what a capture or a window list makes
// on it (pictures, shared-memory segments), so it outlives the last of them. xcb itself is
// thread-safe; the atom cache here is too.
class XcbConnection
{
public:
    // Null with a message when the display cannot be opened.
    static std::shared_ptr<XcbConnection> open(QString* errorText);
    ~XcbConnection();

    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    xcb_connection_t* get() const { return m_connection; }
    xcb_screen_t* screen() const { return m_screen; }
    xcb_window_t root() const { return m_screen->root; }
    bool hasError() const { return xcb_connection_has_error(m_connection) != 0; }

    xcb_atom_t atom(const char* name);
    // Returns once the server has handled every request sent before; false when the
    // connection broke.
    bool sync();
    // Runs a checked request and says whether it succeeded.
    bool check(xcb_void_cookie_t cookie);
    // Throws away queued events and the errors of unchecked requests, which would otherwise
    // pile up on a connection that nobody reads events from.
    void discardEvents();
    // Root property changes are counted from the first call on (as events are read, by
    // discardEvents), so that a value read from the root can be kept until its property
    // changes. Counts only the atoms asked for.
    void watchRootProperty(xcb_atom_t property);
    quint64 rootPropertyChanges();
    // Changes to the root's children (made, mapped, moved, restacked, reparented, gone),
    // counted in the same way from the first call on, so that the window stack can be kept
    // until it changes.
    void watchRootChildren();
    quint64 rootChildrenChanges();

private:
    XcbConnection(xcb_connection_t* connection, xcb_screen_t* screen);
    // Adds to the root events this connection selects (one mask per client and window).
    void selectRootEvents(uint32_t mask); // m_watchMutex held

    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen;
    std::mutex m_atomMutex;
    QHash<QByteArray, xcb_atom_t> m_atoms;
    std::mutex m_watchMutex;
    QSet<xcb_atom_t> m_watchedRootProperties; // guarded by m_watchMutex
    uint32_t m_rootEventMask = 0; // guarded by m_watchMutex
    std::atomic<quint64> m_rootPropertyChanges{0};
    std::atomic<quint64> m_rootChildrenChanges{0};
};
