/*
 * Turns the generic display and window requests into PortalCaptureStream requests, giving each the
 * same start limit; nothing is asked of the portal until the returned stream is started.
 */
#include "capture/linux/PortalCaptureStreamFactory.h"

#include "capture/linux/PortalCaptureStream.h"
#include "capture/linux/ScreenCastProperties.h"

PortalCaptureStreamFactory::PortalCaptureStreamFactory(std::chrono::milliseconds startLimit)
    : m_startLimit(startLimit)
{
}

std::unique_ptr<CaptureStream> PortalCaptureStreamFactory::createDisplayStream(const DisplayStreamRequest& request)
{
    PortalCaptureStream::Request portal;
    portal.sourceType = ScreenCastProperties::kMonitor;
    portal.screenName = request.screenName;
    portal.screens = request.screens;
    portal.fps = request.fps;
    portal.startLimit = m_startLimit;
    return std::make_unique<PortalCaptureStream>(portal);
}

// Fails for every id, zero included, and writes the error without a null check, so callers must
// pass one.
std::optional<QRect> PortalCaptureStreamFactory::windowGeometry(quint32 windowId, CaptureStreamError* error)
{
    Q_UNUSED(windowId);
    *error = {CaptureStreamError::WindowUnavailable, QStringLiteral("a portal names no windows")};
    return std::nullopt;
}

std::unique_ptr<CaptureStream> PortalCaptureStreamFactory::createWindowStream(const WindowStreamRequest& request)
{
    // Only id 0, meaning no particular window, can be served, since the user picks the window in
    // the chooser.
    if (request.windowId != 0)
        return nullptr;
    PortalCaptureStream::Request portal;
    portal.sourceType = ScreenCastProperties::kWindow;
    portal.fps = request.fps;
    portal.startLimit = m_startLimit;
    return std::make_unique<PortalCaptureStream>(portal);
}
