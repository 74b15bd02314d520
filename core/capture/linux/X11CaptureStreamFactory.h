#pragma once

#include "capture/CaptureStreamFactory.h"

// The X11 streams: a RandR monitor grabbed through MIT-SHM and RENDER, or one window from its
// Composite pixmap.
class X11CaptureStreamFactory : public CaptureStreamFactory
{
public:
    std::unique_ptr<CaptureStream> createDisplayStream(const DisplayStreamRequest& request) override;
    std::optional<QRect> windowGeometry(quint32 windowId, CaptureStreamError* error) override;
    std::unique_ptr<CaptureStream> createWindowStream(const WindowStreamRequest& request) override;
};
