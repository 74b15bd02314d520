#pragma once

#include "capture/SessionType.h"

#include <QByteArray>

// The Qt platform the programs' windows go through. They place their windows themselves (the
// picking windows, the bar, the border, the countdown on each monitor), which only X11 lets a
// program do: in a Wayland session they go through Xwayland, unless QT_QPA_PLATFORM asks for
// another platform. Chosen before the application object is made.
class WindowPlatform
{
public:
    WindowPlatform() = delete;

    // The platform to ask Qt for; empty: leave Qt's own choice.
    static QByteArray chosen(SessionType session, const QByteArray& requested);
    // Sets QT_QPA_PLATFORM for this process by that rule; hands argc through, so that it can
    // run in the application's constructor before QApplication's.
    static int& applyBeforeApplication(int& argc);
};
