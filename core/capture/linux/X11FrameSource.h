#pragma once

#include <QString>

#include <xcb/render.h>

#include <memory>

class XcbConnection;
class XRenderPainter;
struct CaptureStreamError;

// What an X11 capture stream draws each frame: a monitor of the desktop or one window.
class X11FrameSource
{
public:
    enum class DrawResult {
        Drawn,
        Skipped, // nothing to show this time (the window is not mapped)
        Failed,  // the source is gone
    };

    virtual ~X11FrameSource() = default;

    // Finds what to capture on the connection; false with the reason in error.
    virtual bool prepare(const std::shared_ptr<XcbConnection>& connection, XRenderPainter& painter,
                         CaptureStreamError* error) = 0;
    // Draws the current picture into target, which has the stream's output size.
    virtual DrawResult draw(xcb_render_picture_t target, QString* errorText) = 0;
};
