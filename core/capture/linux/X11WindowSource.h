#pragma once

#include "capture/linux/X11FrameSource.h"

#include <QRect>
#include <QSize>

#include <xcb/xcb.h>

class CompositeWindowStack;

// One window by itself, read from the Composite pixmap of its top-level frame, so it shows
// its own pixels wherever it lies and whatever covers it.
class X11WindowSource : public X11FrameSource
{
public:
    X11WindowSource(quint32 windowId, const QSize& outputSize);
    ~X11WindowSource() override;

    bool prepare(const std::shared_ptr<XcbConnection>& connection, XRenderPainter& painter,
                 CaptureStreamError* error) override;
    DrawResult draw(xcb_render_picture_t target, const QRegion& stale, QString* errorText) override;

private:
    xcb_window_t m_window;
    QSize m_outputSize;
    std::shared_ptr<XcbConnection> m_connection;
    XRenderPainter* m_painter = nullptr;
    std::unique_ptr<CompositeWindowStack> m_windows;
    xcb_window_t m_topLevel = 0;
};
