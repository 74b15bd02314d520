#include "X11WindowSource.h"

#include "CaptureStream.h"
#include "CompositeWindowStack.h"
#include "XRenderPainter.h"
#include "XcbConnection.h"

#include <cstdlib>

X11WindowSource::X11WindowSource(quint32 windowId, const QSize& outputSize)
    : m_window(windowId)
    , m_outputSize(outputSize)
{
}

X11WindowSource::~X11WindowSource() = default;

std::optional<X11WindowSource::Placement> X11WindowSource::placement(XcbConnection& connection, xcb_window_t window)
{
    xcb_connection_t* c = connection.get();
    const auto attributesCookie = xcb_get_window_attributes(c, window);
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto originCookie = xcb_translate_coordinates(c, window, connection.root(), 0, 0);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, attributesCookie, nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(c, originCookie, nullptr);
    std::optional<Placement> result;
    if (attributes && geometry && origin && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
        result = Placement{QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height),
                           attributes->map_state == XCB_MAP_STATE_VIEWABLE};
    }
    std::free(attributes);
    std::free(geometry);
    std::free(origin);
    return result;
}

bool X11WindowSource::prepare(const std::shared_ptr<XcbConnection>& connection, XRenderPainter& painter,
                              CaptureStreamError* error)
{
    m_connection = connection;
    m_painter = &painter;
    const std::optional<Placement> place = placement(*connection, m_window);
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

X11FrameSource::DrawResult X11WindowSource::draw(xcb_render_picture_t target, QString* errorText)
{
    const std::optional<Placement> place = placement(*m_connection, m_window);
    if (!place) {
        *errorText = QStringLiteral("the window was closed");
        return DrawResult::Failed;
    }
    if (!place->viewable || place->rect.isEmpty())
        return DrawResult::Skipped;
    if (!m_topLevel)
        m_topLevel = m_windows->topLevelOf(m_window);
    const std::optional<Placement> frame = m_topLevel ? placement(*m_connection, m_topLevel) : std::nullopt;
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
    const QRect source(place->rect.topLeft() - frame->rect.topLeft(), place->rect.size());

    m_painter->paintScaled(target, m_outputSize, source.size(), [&](xcb_render_picture_t picture) {
        const xcb_render_picture_t window = m_painter->createPicture(m_topLevel, format, true);
        if (translucent)
            m_painter->fill(picture, QRect(QPoint(0, 0), source.size()), Qt::black);
        m_painter->copy(window, source, picture, QPoint(0, 0), translucent);
        m_painter->freePicture(window);
    });
    return DrawResult::Drawn;
}
