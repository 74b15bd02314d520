/*
 * Answers questions about the pointer and the cursor by blocking round trips over one lazily
 * opened X connection. A mutex serialises the callers, covering both the opening and the wait for
 * the reply. The held answer lives outside that lock, in thread-local storage, so a hold on one
 * thread neither blocks nor changes what another thread gets.
 */
#include "project/linux/X11PointerQuery.h"

#include <QDebug>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>

namespace MouseTrack {

namespace {

// xcb replies come from malloc, so they must go back through free() and not delete.
struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeReply>;

struct HeldAnswer
{
    bool holding = false;
    std::optional<X11PointerQuery::Pointer> answer;
};
thread_local HeldAnswer held;

} // namespace

X11PointerQuery& X11PointerQuery::instance()
{
    static X11PointerQuery query;
    return query;
}

X11PointerQuery::~X11PointerQuery()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool X11PointerQuery::ensureConnected()
{
    if (m_connection)
        return !xcb_connection_has_error(m_connection);
    // A failed connection is not tried again: later calls return at once and the warning is logged
    // a single time.
    if (m_tried)
        return false;
    m_tried = true;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        qWarning() << "[Mouse][X11] 无法连接 X 服务器，取不到指针与光标";
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_connection = connection;
    m_root = screens.data->root;
    // Cursor names came with XFixes 2.
    Reply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 4, 0), nullptr));
    m_hasCursorNames = version && version->major_version >= 2;
    if (!m_hasCursorNames)
        qWarning() << "[Mouse][X11] X 服务器没有 XFixes 光标名，光标样式只能记录为 Arrow";
    return true;
}

std::optional<X11PointerQuery::Pointer> X11PointerQuery::pointer()
{
    // Only a successful answer is kept, so after a failed query the next call within the hold asks
    // the server again.
    if (held.holding && held.answer)
        return held.answer;
    QMutexLocker lock(&m_mutex);
    if (!ensureConnected())
        return std::nullopt;
    Reply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr));
    if (!reply)
        return std::nullopt;
    Pointer pointer;
    pointer.rootPos = QPoint(reply->root_x, reply->root_y);
    // X numbers the middle button 2 and the right one 3.
    if (reply->mask & XCB_BUTTON_MASK_1)
        pointer.buttons |= 1;
    // Left and right held together set X masks 1 and 3, which become 1 | 2 = 3 here.
    if (reply->mask & XCB_BUTTON_MASK_3)
        pointer.buttons |= 2;
    if (reply->mask & XCB_BUTTON_MASK_2)
        pointer.buttons |= 4;
    if (held.holding)
        held.answer = pointer;
    return pointer;
}

void X11PointerQuery::holdAnswer()
{
    // Clearing the old answer makes a new hold start with a fresh query.
    held.holding = true;
    held.answer.reset();
}

void X11PointerQuery::releaseAnswer()
{
    held = HeldAnswer();
}

std::optional<QByteArray> X11PointerQuery::cursorName()
{
    QMutexLocker lock(&m_mutex);
    // The connection has to come first: opening it is what sets m_hasCursorNames.
    if (!ensureConnected() || !m_hasCursorNames)
        return std::nullopt;
    Reply<xcb_xfixes_get_cursor_image_and_name_reply_t> reply(xcb_xfixes_get_cursor_image_and_name_reply(
        m_connection, xcb_xfixes_get_cursor_image_and_name(m_connection), nullptr));
    if (!reply)
        return std::nullopt;
    // The name in the reply has no terminating zero, hence the explicit length; the bytes are
    // copied before the reply is freed.
    return QByteArray(xcb_xfixes_get_cursor_image_and_name_name(reply.get()),
                      xcb_xfixes_get_cursor_image_and_name_name_length(reply.get()));
}

} // namespace MouseTrack
