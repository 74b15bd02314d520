#include "project/linux/X11PointerInput.h"

#include "project/CursorTypeDetection.h"
#include "project/linux/X11PointerQuery.h"

#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace MouseTrack {

namespace {

// X button numbers: 1 left, 2 middle, 3 right, 4 to 7 the wheel, 8 and 9 back and forward.
MouseButton buttonOf(uint32_t detail)
{
    // MouseButton_None makes the event reader drop the event, so wheel steps 4 to 7 do not reach
    // the handler as clicks.
    switch (detail) {
    case 1: return MouseButton_Left;
    case 2: return MouseButton_Middle;
    case 3: return MouseButton_Right;
    case 8: return MouseButton_X1;
    case 9: return MouseButton_X2;
    default: return MouseButton_None;
    }
}

} // namespace

X11PointerInput::~X11PointerInput()
{
    stopButtonEvents();
}

int X11PointerInput::heldButtons()
{
    const std::optional<X11PointerQuery::Pointer> pointer = X11PointerQuery::instance().pointer();
    return pointer ? pointer->buttons : 0;
}

void X11PointerInput::beginSample()
{
    // The hold belongs to the calling thread, so endSample() has to run on the same thread to lift
    // it.
    X11PointerQuery::instance().holdAnswer();
}

void X11PointerInput::endSample()
{
    X11PointerQuery::instance().releaseAnswer();
}

QPoint X11PointerInput::position()
{
    const std::optional<X11PointerQuery::Pointer> pointer = X11PointerQuery::instance().pointer();
    if (!pointer)
        return QCursor::pos();
    // As Qt maps X's device pixels: each screen keeps its top-left, its size is divided by
    // its ratio.
    const QPoint native = pointer->rootPos;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        // A screen at (1920, 0) of 1280x720 logical pixels with ratio 2 covers 2560x1440 device
        // pixels from (1920, 0). The native point (2920, 500) lies 1000 and 500 in, which halves
        // to 500 and 250 and gives (2420, 250).
        const QRect device(logical.topLeft(), (QSizeF(logical.size()) * ratio).toSize());
        if (device.contains(native))
            return (native - logical.topLeft()) * (1.0 / ratio) + logical.topLeft();
    }
    return QCursor::pos();
}

int X11PointerInput::cursorType(bool buttonPressed)
{
    return detectCursorType(buttonPressed);
}

bool X11PointerInput::startButtonEvents(EdgeHandler handler)
{
    // A second start keeps the first connection and its handler; the new handler is not taken.
    if (m_connection)
        return true;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect() returns an object even when it fails, and that too must be released with
    // xcb_disconnect(), so the failed exits all go through here.
    auto fail = [&](const char* why) {
        qWarning() << "[Mouse][X11]" << why;
        xcb_disconnect(connection);
        return false;
    };
    if (xcb_connection_has_error(connection))
        return fail("无法连接 X 服务器");
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
    if (!extension || !extension->present)
        return fail("X 服务器没有 XInput 扩展");
    // Raw events reach root-window listeners whatever grabs other clients hold since 2.1.
    xcb_input_xi_query_version_reply_t* version = xcb_input_xi_query_version_reply(
        connection, xcb_input_xi_query_version(connection, 2, 2), nullptr);
    const bool recent = version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1));
    std::free(version);
    if (!recent)
        return fail("XInput 版本低于 2.1");

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    // The request expects the mask words right behind the header; the 1 in the header counts them
    // in units of 32 bits.
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask = {{XCB_INPUT_DEVICE_ALL_MASTER, 1},
              XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_input_xi_select_events_checked(connection, screens.data->root, 1, &mask.head));
    if (error) {
        std::free(error);
        return fail("无法订阅 XInput 原始按键事件");
    }

    // Members are set only after the subscription has succeeded, so a failed start leaves the
    // object stopped and free to try again.
    m_connection = connection;
    m_inputOpcode = extension->major_opcode;
    m_handler = std::move(handler);
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { readPendingButtonEvents(); });
    return true;
}

bool X11PointerInput::buttonEventsActive() const
{
    return m_connection && !xcb_connection_has_error(m_connection);
}

void X11PointerInput::stopButtonEvents()
{
    if (!m_connection)
        return;
    // The notifier goes first, since disconnecting closes the descriptor it watches.
    m_notifier.reset();
    xcb_disconnect(m_connection);
    m_connection = nullptr;
    m_handler = nullptr;
}

void X11PointerInput::readPendingButtonEvents()
{
    if (!m_connection)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // The top bit only marks events sent by another client, so it is masked off before the
        // type is compared.
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            if (generic->extension == m_inputOpcode
                && (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS
                    || generic->event_type == XCB_INPUT_RAW_BUTTON_RELEASE)) {
                // Press and release events share one layout, so one cast serves both.
                const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
                const MouseButton button = buttonOf(raw->detail);
                if (button != MouseButton_None && m_handler)
                    m_handler(button, generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS);
            }
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection) && m_notifier->isEnabled()) {
        // The server went away: stop watching a dead socket (this may run inside the
        // notifier's own signal, so it is only disabled here).
        qWarning() << "[Mouse][X11] 事件监听连接已断开";
        m_notifier->setEnabled(false);
    }
}

QString X11PointerInput::logTag() const
{
    return QStringLiteral("[Mouse][X11]");
}

QString X11PointerInput::missingPermissionText() const
{
    return QStringLiteral("辅助功能权限未授权，鼠标样式可能只能记录为 Arrow（不影响坐标录制）。请在 系统设置 -> 隐私与安全性 -> 辅助功能 中授权。");
}

} // namespace MouseTrack
