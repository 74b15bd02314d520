#pragma once

#include <QRegion>

class QWindow;

// The part of a window that takes mouse input; the rest lets input through to the windows
// below while the whole window is still drawn. The platform's implementation is chosen in
// RecordUiFactories.cpp.
class WindowInputShape
{
public:
    // region in window-local logical coordinates. A window not on screen yet is created first.
    static void set(QWindow* window, const QRegion& region);
    // The input region the window system holds for the window, in its pixels; for tests.
    static QRegion current(QWindow* window);
};
