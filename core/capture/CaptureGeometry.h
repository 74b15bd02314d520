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
// then made even (encoders want even sizes), at least 2. Everything that needs a screen's
// size in pixels (the layer, the encoder, the capture) takes it from here, so they agree.
QSize displayCaptureSize(const QSizeF& points, qreal ratio);
// Each side rounded down to even, at least 2: the encoder size for frames of that size.
QSize evenSize(const QSize& size);
// The frame size of a window capture: points times ratio, at least 1; no cap, not made even.
QSize windowCaptureSize(const QSizeF& points, qreal ratio);
// The index of the first rectangle in screens that overlaps rect the most, -1 when none does.
int largestOverlapIndex(const QRect& rect, const QList<QRect>& screens);
}
