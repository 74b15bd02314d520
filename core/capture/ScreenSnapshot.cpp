/*
 * Copies Qt's screens into plain values and matches a display stream to one of them. Apart from
 * current(), the functions work on the list they are given, so a capture thread can call them.
 * Stored geometry stays in Qt's coordinates and is converted only for the comparison with a
 * stream.
 */
#include "capture/ScreenSnapshot.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {
// At ratio 1.5, a screen at 1280, 0 of 1280 by 720 becomes 1920, 0 of 1920 by 1080.
QRect inCompositorCoordinates(const ScreenSnapshot& screen)
{
    const qreal ratio = screen.devicePixelRatio > 0 ? screen.devicePixelRatio : 1.0;
    const QRect& g = screen.geometry;
    return QRect(int(std::lround(g.x() * ratio)), int(std::lround(g.y() * ratio)), int(std::lround(g.width() * ratio)),
                 int(std::lround(g.height() * ratio)));
}
}

QList<ScreenSnapshot> ScreenSnapshot::current()
{
    QList<ScreenSnapshot> screens;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen)
            screens.append({screen->name(), screen->geometry(), screen->devicePixelRatio()});
    }
    return screens;
}

QList<QRect> ScreenSnapshot::geometries(const QList<ScreenSnapshot>& screens)
{
    QList<QRect> rects;
    rects.reserve(screens.size());
    for (const ScreenSnapshot& screen : screens)
        rects.append(screen.geometry);
    return rects;
}

int ScreenSnapshot::indexOfStream(const QList<ScreenSnapshot>& screens, const std::optional<QPoint>& position,
                                  const std::optional<QSize>& size, int preferred)
{
    const bool preferredValid = preferred >= 0 && preferred < screens.size();
    auto fits = [&](int index) {
        const QRect rect = inCompositorCoordinates(screens.at(index));
        return (!position || rect.topLeft() == *position) && (!size || rect.size() == *size);
    };
    // Tried before the search so that equal screens do not hide the choice: with two of the same
    // size and preferred 1, a size alone gives 1, not 0.
    if (preferredValid && fits(preferred))
        return preferred;
    for (int i = 0; i < screens.size(); ++i) {
        if (fits(i))
            return i;
    }
    if (position) {
        // Sizes may disagree (a scaled output); the place decides.
        for (int i = 0; i < screens.size(); ++i) {
            if (inCompositorCoordinates(screens.at(i)).topLeft() == *position)
                return i;
        }
        return -1;
    }
    return size ? -1 : (preferredValid ? preferred : -1);
}
