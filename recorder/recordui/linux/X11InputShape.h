#pragma once

#include <QRegion>

class QWindow;

// A window's input shape through the X Shape extension (the bounding shape, which also clips
// drawing, stays whole).
class X11InputShape
{
public:
    static void set(QWindow* window, const QRegion& region);
    static QRegion current(QWindow* window);
};
