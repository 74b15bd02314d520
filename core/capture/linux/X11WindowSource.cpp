/*
 * Draws one window by taking a picture of its top-level and cutting out the part where the window
 * lies. prepare must succeed before draw, because it sets the connection, painter and window stack
 * that draw dereferences. Each draw asks for the placement afresh, so moves and resizes are
 * followed without events. The top-level found is kept between draws until it no longer encloses
 * the window.
 */
#include "capture/linux/X11WindowSource.h"

#include "capture/CaptureStream.h"
#include "capture/linux/CompositeWindowStack.h"
#include "capture/linux/XRenderPainter.h"
#include "capture/linux/XcbConnection.h"


X11WindowSource::X11WindowSource(quint32 windowId, const QSize& outputSize)
    : m_window(windowId)
    , m_outputSize(outputSize)
{
}

X11WindowSource::~X11WindowSource() = default;

bool X11WindowSource::prepare(const std::shared_ptr<XcbConnection>& connection, XRenderPainter& painter,
                              CaptureStreamError* error)
{
    m_connection = connection;
    // Borrowed, so the painter has to outlive the last draw.
    m_painter = &painter;
    const std::optional<CompositeWindowStack::Placement> place = CompositeWindowStack::placement(*connection, m_window);
    if (!place || !place->viewable) {
        *error = {CaptureStreamError::WindowUnavailable, QStringLiteral("the window is gone or not shown")};
        return false;
    }
    QString text;
    m_windows = CompositeWindowStack::create(connection, &text);
    if (!m_windows) {
        *error = {CaptureStreamError::StartFailed, text};
        return false;
    }
    return true;
}

X11FrameSource::DrawResult X11WindowSource::draw(xcb_render_picture_t target, const QRegion& stale, QString* errorText)
{
    Q_UNUSED(stale); // a window is drawn whole
    const std::optional<CompositeWindowStack::Placement> place = CompositeWindowStack::placement(*m_connection, m_window);
    if (!place) {
        *errorText = QStringLiteral("the window was closed");
        return DrawResult::Failed;
    }
    // A hidden or empty window may come back, so this is a skip without error text, not a failure.
    if (!place->viewable || place->rect.isEmpty())
        return DrawResult::Skipped;
    if (!m_topLevel)
        m_topLevel = m_windows->topLevelOf(m_window);
    const std::optional<CompositeWindowStack::Placement> frame = m_topLevel ? CompositeWindowStack::placement(*m_connection, m_topLevel) : std::nullopt;
    // Framed anew by the window manager: find the new frame next time.
    if (!frame || !frame->rect.contains(place->rect)) {
        m_topLevel = 0;
        return DrawResult::Skipped;
    }

    xcb_connection_t* c = m_connection->get();
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_topLevel), nullptr);
    const xcb_visualid_t visual = attributes ? attributes->visual : 0;
    std::free(attributes);
    const xcb_render_pictformat_t format = m_painter->formatForVisual(visual);
    const bool translucent = m_painter->formatHasAlpha(format);
    // Rebases the window onto its top-level: a window at (110, 140) in a frame at (100, 100) is
    // read from (10, 40).
    const QRect source(place->rect.topLeft() - frame->rect.topLeft(), place->rect.size());

    m_painter->paintScaled(target, m_outputSize, source.size(), [&](xcb_render_picture_t picture) {
        // Child windows are included because the wanted window may itself be a child of the
        // top-level and would otherwise be clipped out.
        const xcb_render_picture_t window = m_painter->createPicture(m_topLevel, format, true);
        // Blending mixes with what the picture already holds, so see-through pixels need a black
        // base. An opaque source replaces the pixels and needs none.
        if (translucent)
            m_painter->fill(picture, QRect(QPoint(0, 0), source.size()), Qt::black);
        m_painter->copy(window, source, picture, QPoint(0, 0), translucent);
        m_painter->freePicture(window);
    });
    return DrawResult::Drawn;
}
