#pragma once

#include <QImage>
#include <QString>

// One picture of a RandR monitor as it is on screen now, taken from the root window.
class X11ScreenGrab
{
public:
    // Premultiplied ARGB32 in the monitor's pixels, opaque; null when the server or the
    // monitor is not there.
    static QImage grab(const QString& monitorName);
};
