/*
 * Builds capture streams by joining an X11CaptureStream with the source that draws for it, a
 * display or a single window. The stream opens its X connection later, in start, so a lost server
 * shows up there. windowGeometry instead asks the server at once, over a connection of its own
 * that ends with the call.
 */
#include "capture/linux/X11CaptureStreamFactory.h"

#include "capture/linux/CompositeWindowStack.h"
#include "capture/linux/X11CaptureStream.h"
#include "capture/linux/X11DisplaySource.h"
#include "capture/linux/X11WindowSource.h"
#include "capture/linux/XcbConnection.h"

std::unique_ptr<CaptureStream> X11CaptureStreamFactory::createDisplayStream(const DisplayStreamRequest& request)
{
    return std::make_unique<X11CaptureStream>(
        QStringLiteral("com.korvanta.screen.capture"), request.fps, request.outputSize,
        std::make_unique<X11DisplaySource>(request.screenName, request.excludedWindows, request.outputSize));
}

std::optional<QRect> X11CaptureStreamFactory::windowGeometry(quint32 windowId, CaptureStreamError* error)
{
    QString text;
    const std::shared_ptr<XcbConnection> connection = XcbConnection::open(&text);
    if (!connection) {
        *error = {CaptureStreamError::ContentUnavailable, text};
        return std::nullopt;
    }
    const std::optional<CompositeWindowStack::Placement> place = CompositeWindowStack::placement(*connection, windowId);
    // A window that exists but is not viewable counts as unavailable, just like one that is gone,
    // so error is set whenever no rectangle is returned.
    if (!place || !place->viewable) {
        *error = {CaptureStreamError::WindowUnavailable, QStringLiteral("the window is gone or not shown")};
        return std::nullopt;
    }
    return place->rect;
}

std::unique_ptr<CaptureStream> X11CaptureStreamFactory::createWindowStream(const WindowStreamRequest& request)
{
    return std::make_unique<X11CaptureStream>(
        QStringLiteral("com.korvanta.window.capture"), request.fps, request.outputSize,
        std::make_unique<X11WindowSource>(request.windowId, request.outputSize));
}
