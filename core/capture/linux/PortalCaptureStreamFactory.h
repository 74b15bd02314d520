#pragma once

#include "capture/CaptureStreamFactory.h"

#include <chrono>

// The streams of the desktop's ScreenCast portal: a display is a monitor source, a window is
// the window source that the user picks in the desktop's own chooser (no window can be named).
class PortalCaptureStreamFactory : public CaptureStreamFactory
{
public:
    // startLimit bounds a start, the user's time in the chooser included.
    explicit PortalCaptureStreamFactory(std::chrono::milliseconds startLimit);

    std::unique_ptr<CaptureStream> createDisplayStream(const DisplayStreamRequest& request) override;
    std::optional<QRect> windowGeometry(quint32 windowId, CaptureStreamError* error) override;
    std::unique_ptr<CaptureStream> createWindowStream(const WindowStreamRequest& request) override;

private:
    const std::chrono::milliseconds m_startLimit;
};
