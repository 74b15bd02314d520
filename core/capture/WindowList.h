#pragma once

#include "capture/WindowEnumerationDiagnostics.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QtGlobal>

class WindowInfo;

// The desktop's windows as the source models and capture items see them. The platform's
// implementation is chosen in CaptureFactories.cpp. Call on the GUI thread.
class WindowList
{
public:
    // The windows a user can pick for recording, with thumbnails and icons: new parentless
    // records that the caller takes over; empty on failure, with the reason in diagnostics.
    static QList<WindowInfo*> availableWindows(WindowEnumerationDiagnostics* diagnostics = nullptr);
    // The pickable top-level window under the pointer, this program's own windows looked
    // through: a new record without pictures that the caller takes over, or null.
    static WindowInfo* windowAtCursor();
    // The windows that lie under a point, front first, as rectangles in the window system's
    // pixels with the window manager's frame: desktop and dock windows, windows not shown, this
    // process's own windows and windows (without frame) under kMinPickSide on a side are left out.
    static QList<QRect> windowRectsAt(const QPoint& point);
    static constexpr int kMinPickSide = 40;
    // The window system's id of a Qt window handle (QWindow::winId()), or 0 when the window
    // is not on the window system yet.
    static quint32 nativeWindowId(quint64 qtWindowId);
};
