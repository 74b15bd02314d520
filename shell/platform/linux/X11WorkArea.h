#pragma once

#include <QRect>

class QScreen;

// The room the window manager leaves to windows (_NET_WORKAREA of the current desktop). Qt
// ignores it once the X screen has several monitors, so the bridge reads it itself.
namespace X11WorkArea {
// In X pixels; null when there is no X connection or the window manager sets none.
QRect current();
// The screen's available area in Qt's logical units: the screen less what the work area
// leaves out, else Qt's own answer.
QRect availableGeometry(const QScreen& screen);
}
