#pragma once

#include <QByteArray>
#include <QList>

class QWindow;

// The window manager's state hints of a window (_NET_WM_STATE_STICKY and so on).
namespace NetWmState {
// Adds the states: asked of the window manager while the window is shown, else written to the
// property that the manager reads when the window is mapped. States already set stay once.
void add(QWindow* window, const QList<QByteArray>& names);
}
