/*
 * Converts rectangles and points between logical and pixel coordinates for the picking windows,
 * finds the window under a point and grabs a screen's picture. In both systems a screen keeps its
 * logical top-left, and only the distance from that corner is scaled by the screen's pixel ratio.
 * Each conversion therefore has to find the right screen first, and the screens are read anew on
 * every call.
 */
#include "CCursorWindowRect.h"

#include "CPixmapItem.h"

#include "capture/ScreenCapture.h"
#include "capture/WindowList.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>
#include <cmath>

CCursorWindowRect::CCursorWindowRect(QObject* parent)
    : QObject(parent)
{
}

QRectF CCursorWindowRect::pixelExtent(const QScreen* screen)
{
    const QRect g = screen->geometry();
    const qreal r = screen->devicePixelRatio();
    // Rounded up so that a fractional ratio loses no pixel: 1366 wide at 1.25 gives 1707.5 and
    // becomes 1708.
    return QRectF(g.x(), g.y(), std::ceil(g.width() * r), std::ceil(g.height() * r));
}

void CCursorWindowRect::setFramelessMask(QWindow* window, bool on)
{
    if (!window)
        return;
    // The window manager offers minimising by this hint.
    window->setFlag(Qt::WindowMinimizeButtonHint, on);
}

bool CCursorWindowRect::isActive(QWindow* window) const
{
    // The null check is needed because focusWindow() is null too when no window of the program has
    // the focus.
    return window && QGuiApplication::focusWindow() == window;
}

namespace {
bool extentContains(const QRectF& extent, const QPointF& point)
{
    return point.x() >= extent.left() && point.x() <= extent.x() + extent.width() && point.y() >= extent.top()
        && point.y() <= extent.y() + extent.height();
}
}

QRectF CCursorWindowRect::worldToLogical(const QRectF& rect)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        // The centre decides, so a rectangle across two screens is converted with one ratio. On a
        // screen at x 1920 with ratio 2, x 2120 and width 400 become 200 / 2 + 1920 = 2020 and
        // 200.
        if (!extentContains(pixelExtent(screen), rect.center()))
            continue;
        const QPointF g = screen->geometry().topLeft();
        const qreal r = screen->devicePixelRatio();
        return QRectF((rect.x() - g.x()) / r + g.x(), (rect.y() - g.y()) / r + g.y(), rect.width() / r,
                      rect.height() / r);
    }
    return rect;
}

QPointF CCursorWindowRect::logicalToWorld(const QPointF& point)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        if (!QRectF(g).contains(point))
            continue;
        const qreal r = screen->devicePixelRatio();
        // The way back from worldToLogical for a point: on that same screen 2020 becomes 100 * 2 +
        // 1920 = 2120. A point on no screen is returned unchanged.
        return QPointF((point.x() - g.x()) * r + g.x(), (point.y() - g.y()) * r + g.y());
    }
    return point;
}

QRectF CCursorWindowRect::worldToSingleScreen(int mode, const QRectF& rect) const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // A negative mode converts the given rectangle; any other mode picks a whole screen and
    // ignores it.
    if (mode < 0)
        return worldToLogical(rect);
    // Also guards the clamp below, whose upper bound would be -1 without screens.
    if (screens.isEmpty())
        return QRectF(0, 0, 640, 480);
    // Numbered from 1; 0 is the first screen too, and past the end the last.
    const int index = std::clamp(mode - 1, 0, int(screens.size()) - 1);
    return screens.at(index)->geometry();
}

QRectF CCursorWindowRect::worldToScreen(int index, int mode, const QRectF& rect, QObject* window) const
{
    auto* w = qobject_cast<QWindow*>(window);
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (mode < 0) {
        if (!w || index < 0 || index >= screens.size())
            return {};
        const QScreen* screen = screens.at(index);
        if (!pixelExtent(screen).intersects(rect))
            return {};
        const QPointF g = screen->geometry().topLeft();
        const qreal r = screen->devicePixelRatio();
        // Unlike worldToLogical, the corner is not added back, so the result is local to the
        // screen.
        return QRectF((rect.x() - g.x()) / r, (rect.y() - g.y()) / r, rect.width() / r, rect.height() / r);
    }
    // Mode 0 covers the window on every screen, mode 2 only the one with index 1; the others get
    // an empty rectangle.
    if (w && (mode == 0 || mode == index + 1))
        return QRectF(0, 0, w->width(), w->height());
    return {};
}

QRectF CCursorWindowRect::screenToWorld(int /*index*/, const QRectF& rect, QObject* window) const
{
    auto* w = qobject_cast<QWindow*>(window);
    if (!w)
        return {};
    const qreal r = w->devicePixelRatio();
    // std::round rounds halves away from zero.
    const QPointF tl(std::round(rect.x() * r), std::round(rect.y() * r));
    // The edges are rounded, not the size, so neighbours stay flush. At ratio 1.5, x 0 to 1
    // becomes 0 to 2 and x 1 to 2 becomes 2 to 3, with no gap or overlap.
    const QPointF br(std::round((rect.x() + rect.width()) * r), std::round((rect.y() + rect.height()) * r));
    return QRectF(w->x() + tl.x(), w->y() + tl.y(), br.x() - tl.x(), br.y() - tl.y());
}

QRectF CCursorWindowRect::pickRect(const QPointF& point, QObject* item) const
{
    auto* quickItem = qobject_cast<QQuickItem*>(item);
    if (!quickItem || !quickItem->window())
        return QRectF(0, 0, 0, 0);
    // The window's origin turns the local point into a global one here and is taken off the found
    // bounds again at the end.
    const QPointF origin = quickItem->window()->mapToGlobal(QPointF(0, 0));
    const QPointF global = point + origin;
    const QList<QRect> windows = WindowList::windowRectsAt(logicalToWorld(global).toPoint());
    if (windows.isEmpty())
        return QRectF(0, 0, 0, 0);
    const QRectF bounds = worldToLogical(windows.first());
    return QRectF(bounds.x() - origin.x(), bounds.y() - origin.y(), bounds.width(), bounds.height());
}

QObject* CCursorWindowRect::captureScreen(int virtualX, int virtualY) const
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().topLeft() != QPoint(virtualX, virtualY))
            continue;
        const QImage image = ScreenCapture::grabScreenOnce(screen->name());
        if (image.isNull())
            return nullptr;
        const QPixmap pixmap = QPixmap::fromImage(image);
        if (pixmap.isNull())
            return nullptr;
        // Made without a parent: when QML calls this, its engine takes ownership of the item,
        // while a C++ caller has to delete it or give it a parent.
        auto* item = new CPixmapItem();
        item->setPixmap(pixmap);
        return item;
    }
    return nullptr;
}
