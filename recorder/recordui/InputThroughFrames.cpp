/*
 * Filters the whole application's events and gives click-through top-level windows an empty input
 * region on each expose.
 */
#include "InputThroughFrames.h"

#include "WindowInputShape.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRegion>
#include <QWindow>

void InputThroughFrames::install()
{
    static InputThroughFrames* filter = nullptr;
    if (filter || !qGuiApp)
        return;
    // The application owns the filter, and the static pointer makes later calls do nothing.
    filter = new InputThroughFrames(qGuiApp);
    qGuiApp->installEventFilter(filter);
}

bool InputThroughFrames::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose) {
        auto* window = qobject_cast<QWindow*>(watched);
        // An expose event also arrives when a window becomes hidden; isExposed() leaves those out.
        if (window && window->isTopLevel() && window->isExposed()
            && window->flags().testFlag(Qt::WindowTransparentForInput))
            WindowInputShape::set(window, QRegion());
    }
    return QObject::eventFilter(watched, event);
}
