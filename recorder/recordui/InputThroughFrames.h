#pragma once

#include <QObject>

// Windows that let every click through (Qt::WindowTransparentForInput) still sit in a frame
// of a reparenting window manager, which takes those clicks itself: each time such a window
// is exposed, its frames get its empty input shape too.
class InputThroughFrames : public QObject
{
public:
    // Watches the application's windows from now on; once per application.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
