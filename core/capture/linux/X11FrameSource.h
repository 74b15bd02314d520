#pragma once

#include <QRegion>
#include <QString>

#include <xcb/render.h>

#include <memory>
#include <optional>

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
    // The part of the output that may show something else since the previous call; nullopt
    // when the source cannot tell, and every picture is drawn whole.
    virtual std::optional<QRegion> takeChanges() { return std::nullopt; }
    // Brings target, which has the stream's output size, up to the current picture. Outside
    // stale, target still holds what this source drew there before; a source may draw more.
    virtual DrawResult draw(xcb_render_picture_t target, const QRegion& stale, QString* errorText) = 0;
};
