/*
 * Answers each pointer question from the best source at that moment: streamState() yields the
 * stream's report or nothing, and nothing sends position and shape to Xwayland. Buttons are chosen
 * separately, by whether the kernel reader has devices. Between beginSample() and endSample() one
 * report is reused, so position, visibility and shape choice agree with each other.
 */
#include "project/linux/WaylandPointerInput.h"

#include <QDebug>

namespace MouseTrack {

WaylandPointerInput::WaylandPointerInput(QString deviceFolder, QByteArray cursorTheme)
    : m_devices(std::move(deviceFolder))
    , m_shapes(std::move(cursorTheme))
{
}

WaylandPointerInput::~WaylandPointerInput()
{
    stopButtonEvents();
}

std::optional<StreamCursor::State> WaylandPointerInput::streamState()
{
    // A separate flag is needed because an empty state is also a valid answer to keep for the
    // sample.
    if (m_sampling && m_sampleTaken)
        return m_sampleState;
    std::optional<StreamCursor::State> state;
    if (StreamCursor::source() == StreamCursor::Source::StreamMetadata) {
        const StreamCursor::State current = StreamCursor::current();
        if (current.known)
            state = current;
    }
    noteSource(state.has_value());
    if (m_sampling) {
        m_sampleState = state;
        m_sampleTaken = true;
    }
    return state;
}

void WaylandPointerInput::noteSource(bool fromStream)
{
    // Empty at first and so unequal to either value: the first call logs, later ones only when the
    // source changes.
    if (m_loggedFromStream == fromStream)
        return;
    m_loggedFromStream = fromStream;
    if (fromStream)
        qInfo() << "[Mouse][Wayland] 指针位置、可见性与光标形状取自屏幕流的光标元数据";
    else
        qInfo() << "[Mouse][Wayland] 屏幕流没有光标元数据：指针位置与光标形状取自 Xwayland，只在 X11 窗口上方时准确";
}

int WaylandPointerInput::heldButtons()
{
    if (buttonEventsActive())
        return m_devices.heldButtons();
    return m_xwayland.heldButtons();
}

QPoint WaylandPointerInput::position()
{
    if (const std::optional<StreamCursor::State> state = streamState())
        return state->position;
    return m_xwayland.position();
}

int WaylandPointerInput::cursorType(bool buttonPressed)
{
    const std::optional<StreamCursor::State> state = streamState();
    if (!state)
        return m_xwayland.cursorType(buttonPressed);
    const StreamCursor::Shape shape = StreamCursor::shape();
    // With serial 0 the matcher is not asked and the previous code is returned.
    if (shape.serial != 0) {
        // Until a new shape is told, the last one stands.
        if (const std::optional<int> code = m_shapes.code(shape))
            m_shapeCode = *code;
    }
    if (m_shapeCode == CursorType_OpenHand && buttonPressed)
        return CursorType_ClosedHand;
    return m_shapeCode;
}

bool WaylandPointerInput::cursorVisible()
{
    const std::optional<StreamCursor::State> state = streamState();
    // Without a stream report the pointer counts as visible.
    return !state || state->visible;
}

bool WaylandPointerInput::startButtonEvents(EdgeHandler handler)
{
    const bool wasRunning = m_devices.isRunning();
    const bool started = m_devices.start(std::move(handler));
    if (!started && !wasRunning)
        qWarning() << "[Mouse][Wayland] 读不到内核输入设备：只有 X11 窗口上的点击能生成缩放。把用户加入 input 组并重新登录即可";
    return started;
}

void WaylandPointerInput::stopButtonEvents()
{
    m_devices.stop();
}

bool WaylandPointerInput::buttonEventsActive() const
{
    // The reader keeps running after its last device is unplugged; the count makes heldButtons()
    // fall back to Xwayland then.
    return m_devices.isRunning() && m_devices.deviceCount() > 0;
}

void WaylandPointerInput::readPendingButtonEvents()
{
    m_devices.readPending();
}

void WaylandPointerInput::beginSample()
{
    m_sampling = true;
    // Clears the flag so that the first query of this sample fetches a new report.
    m_sampleTaken = false;
    m_xwayland.beginSample();
}

void WaylandPointerInput::endSample()
{
    m_xwayland.endSample();
    m_sampling = false;
    m_sampleTaken = false;
}

QString WaylandPointerInput::logTag() const
{
    return QStringLiteral("[Mouse][Wayland]");
}

QString WaylandPointerInput::missingPermissionText() const
{
    return QStringLiteral("无权读取输入设备的点击（需要 input 组），只有 X11 窗口上的点击会生成缩放（不影响坐标录制）。");
}

} // namespace MouseTrack
