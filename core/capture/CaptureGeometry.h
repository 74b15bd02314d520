#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QSizeF>

// Sizes and screen choices shared by the display and window captures and the window list.
namespace CaptureGeometry {
constexpr int kMaxCaptureWidth = 3840;
constexpr int kMaxCaptureHeight = 2160;

// The frame size of a display capture: points times ratio, scaled down to fit 3840 x 2160,
// then made even (encoders want even sizes), at least 2.
QSize displayCaptureSize(const QSizeF& points, qreal ratio);
// The frame size of a window capture: points times ratio, at least 1; no cap, not made even.
QSize windowCaptureSize(const QSizeF& points, qreal ratio);
// The index of the first rectangle in screens that overlaps rect the most, -1 when none does.
int largestOverlapIndex(const QRect& rect, const QList<QRect>& screens);
}
