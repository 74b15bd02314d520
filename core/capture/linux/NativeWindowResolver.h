#pragma once

#include <QtGlobal>

// The X window id of a Qt window handle (QWindow::winId()), or 0 when there is no such window
// on the X server (the platform window is not made yet, or Qt does not run on X11).
// Display captures find the window manager's frame around it themselves.
quint32 resolveNativeWindowId(quint64 wid);
