#pragma once

#include <QByteArray>
#include <QMutex>
#include <QPoint>

#include <optional>

struct xcb_connection_t;

namespace MouseTrack {

// Asks the X server where the pointer is, which buttons are held and which cursor it shows,
// over a connection of its own (opened on first use, shared by every caller in the process).
// A tracker's sample asks for the position, the buttons and the cursor in turn: while a thread
// holds the answer, its questions share the first one, so a sample costs one round trip.
class X11PointerQuery
{
public:
    struct Pointer
    {
        QPoint rootPos;  // X root coordinates (device pixels)
        int buttons = 0; // 1 left, 2 right, 4 middle
    };

    static X11PointerQuery& instance();
    ~X11PointerQuery();

    std::optional<Pointer> pointer();
    // From hold to release, this thread's pointer() answers are the first one asked.
    void holdAnswer();
    void releaseAnswer();
    // The name the current cursor was given (empty for an unnamed one); nothing when the
    // server cannot tell.
    std::optional<QByteArray> cursorName();

private:
    X11PointerQuery() = default;
    bool ensureConnected();

    QMutex m_mutex;
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    bool m_tried = false;
    bool m_hasCursorNames = false;
};

} // namespace MouseTrack
