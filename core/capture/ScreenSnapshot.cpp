/*
 * Copies the name, geometry and pixel ratio of Qt's screens into plain values.
 */
#include "capture/ScreenSnapshot.h"

#include <QGuiApplication>
#include <QScreen>

QList<ScreenSnapshot> ScreenSnapshot::current()
{
    QList<ScreenSnapshot> screens;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen)
            screens.append({screen->name(), screen->geometry(), screen->devicePixelRatio()});
    }
    return screens;
}

// Keeps the order of screens, so an index means the same screen in both lists.
QList<QRect> ScreenSnapshot::geometries(const QList<ScreenSnapshot>& screens)
{
    QList<QRect> rects;
    rects.reserve(screens.size());
    for (const ScreenSnapshot& screen : screens)
        rects.append(screen.geometry);
    return rects;
}
