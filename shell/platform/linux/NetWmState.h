#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QList>
#include <QObject>

#include <initializer_list>

#include <xcb/xcb.h>

class QWindow;

// The window manager's state hints of a window (_NET_WM_STATE_STICKY and so on), kept for as long
// as the window lives. A window manager reads the property only when it takes a window on, and
// takes changes to a window it manages only as client messages: so the states are written before
// each mapping and asked for again once the manager has taken the window on. A window kept out of
// the taskbar also never asks for attention, which icewm shows in its taskbar all the same; a
// sticky one is also put on every desktop (_NET_WM_DESKTOP), which icewm does not do for a
// sticky state it finds on a new window.
class NetWmState : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // Adds the states to those kept for the window; each is kept once. Nothing for a window
    // without a native handle.
    static void add(QWindow* window, const QList<QByteArray>& names);

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    NetWmState(QWindow* window, xcb_connection_t* connection);

    xcb_window_t windowId() const;
    bool isManaged() const;
    void writeProperty();
    void askManager();
    // A client message about the window to the manager, on the root window.
    void send(xcb_atom_t type, std::initializer_list<uint32_t> data);
    void dropAttentionWhenAsked();

    QWindow* m_window;
    xcb_connection_t* m_connection;
    xcb_atom_t m_property;
    xcb_atom_t m_wmState;
    xcb_atom_t m_desktop;
    xcb_atom_t m_sticky;
    xcb_atom_t m_skipTaskbar;
    xcb_atom_t m_attention;
    QList<xcb_atom_t> m_states;
    // Whether the manager's last state asked for attention: only a new request is answered, so a
    // manager that keeps it is not asked again and again.
    bool m_attentionSeen = false;
};
