#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>

class QScreen;
class QWindow;

// The picking windows' service object: the window under a point, conversions between logical
// rectangles and pixel rectangles (a screen's logical top-left plus offsets and sizes in
// device pixels, "the world" here), one grab of a screen, and a window's minimise function.
// It holds no state.
class CCursorWindowRect : public QObject
{
    Q_OBJECT

public:
    explicit CCursorWindowRect(QObject* parent = nullptr);

    Q_INVOKABLE void setFramelessMask(QWindow* window, bool on = true);
    Q_INVOKABLE bool isActive(QWindow* window) const;
    Q_INVOKABLE QRectF worldToSingleScreen(int mode, const QRectF& rect) const;
    Q_INVOKABLE QRectF worldToScreen(int index, int mode, const QRectF& rect, QObject* window) const;
    Q_INVOKABLE QRectF screenToWorld(int index, const QRectF& rect, QObject* window) const;
    // The bounds of the window under point (local to item's window), in that window's logical
    // coordinates; empty when there is none.
    Q_INVOKABLE QRectF pickRect(const QPointF& point, QObject* item) const;
    // A new CPixmapItem with the picture of the screen whose top-left is exactly there, or null.
    Q_INVOKABLE QObject* captureScreen(int virtualX, int virtualY) const;

    // A screen's extent in pixel-rectangle terms: its logical top-left, its size in pixels.
    static QRectF pixelExtent(const QScreen* screen);
    // A logical point in the window system's pixels, and a pixel rectangle back to logical.
    static QPointF logicalToWorld(const QPointF& point);
    static QRectF worldToLogical(const QRectF& rect);
};
