// The one place that chooses the platform code behind the recorder's picking items.
#include "WindowInputShape.h"
#include "linux/X11InputShape.h"

void WindowInputShape::set(QWindow* window, const QRegion& region)
{
    X11InputShape::set(window, region);
}

QRegion WindowInputShape::current(QWindow* window)
{
    return X11InputShape::current(window);
}
