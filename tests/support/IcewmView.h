#pragma once

#include <QList>
#include <QRect>
#include <QString>

// What icewm itself makes of the windows it manages, read from its own windows and from what it
// does, never from what a client asked for in its properties: the buttons of its taskbar, the
// layer it keeps a window in, the workspaces it shows a window on. For a server whose only
// windows are the test's own (a PrivateXServer with its window manager).
namespace IcewmView {
// The buttons its taskbar shows now (the mapped children of its task pane); -1 without a taskbar.
int taskbarButtons();
// Whether its taskbar comes to show that many buttons and still does a moment later: a button
// can come and go while a window is being taken on.
bool taskbarSettlesAt(int buttons);
// Where its taskbar lies on the screen, for screenshots; empty without one.
QRect taskbarArea();
// Whether it manages the window (ICCCM's WM_STATE, which it sets, says normal or iconic).
bool manages(quint32 window);
// The layer it keeps the window in, as icesh names it ("Normal", "OnTop", ...).
QString layer(quint32 window);
// Whether it shows the window on that workspace (0 is the first): it goes there, looks and
// comes back to the first.
bool showsOnWorkspace(quint32 window, int workspace);
}
