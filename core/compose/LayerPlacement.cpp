/*
 * Works out, in fractions, where a layer sits on the canvas and which part of its frame it shows.
 * Nothing is kept between calls. Canvas and frame sides are divisors, so they must be above zero.
 */
#include "compose/LayerPlacement.h"

#include "project/CameraClip.h"

#include <algorithm>

namespace LayerPlacement {

// QRect edges are inclusive: left equal to right is one pixel wide, and a default QRect fails.
bool isRegionValid(const QRect& region)
{
    return region.left() <= region.right() && region.top() <= region.bottom();
}

// The padding is split between both sides. Aspect 2 on a square canvas with padding 10 gives s =
// 0.9, w = 0.9, h = 0.45, placed at (0.05, 0.275).
QRectF fitContent(double contentAspect, QSize canvas, int paddingPercent)
{
    const double s = 1.0 - std::clamp(paddingPercent, 0, 35) / 100.0;
    const double c = double(canvas.width()) / canvas.height();
    const double w = contentAspect > c ? s : s * contentAspect / c;
    const double h = contentAspect > c ? s * c / contentAspect : s;
    return QRectF((1 - w) / 2, (1 - h) / 2, w, h);
}

QRectF cameraSquare(const QRectF& geometry, int posType, QSize canvas)
{
    // Compared in pixels, because equal fractions are not square unless the canvas is.
    const double side = std::min(geometry.width() * canvas.width(), geometry.height() * canvas.height());
    const double w = side / canvas.width();
    const double h = side / canvas.height();
    double x = geometry.x();
    double y = geometry.y();
    switch (posType) {
    case CameraClip::TopMid:
    case CameraClip::Center:
    case CameraClip::BottomMid:
        x += (geometry.width() - w) / 2;
        break;
    case CameraClip::TopRight:
    case CameraClip::RightMid:
    case CameraClip::BottomRight:
        x += geometry.width() - w;
        break;
    default:
        break;
    }
    switch (posType) {
    case CameraClip::LeftMid:
    case CameraClip::Center:
    case CameraClip::RightMid:
        y += (geometry.height() - h) / 2;
        break;
    case CameraClip::BottomLeft:
    case CameraClip::BottomMid:
    case CameraClip::BottomRight:
        y += geometry.height() - h;
        break;
    default:
        break;
    }
    return QRectF(x, y, w, h);
}

// An unlisted type gets the centre here, while cameraSquare() leaves it at the top left.
QPointF cameraAnchor(int posType)
{
    switch (posType) {
    case CameraClip::TopLeft:
        return {0, 0};
    case CameraClip::TopMid:
        return {0.5, 0};
    case CameraClip::TopRight:
        return {1, 0};
    case CameraClip::LeftMid:
        return {0, 0.5};
    case CameraClip::RightMid:
        return {1, 0.5};
    case CameraClip::BottomLeft:
        return {0, 1};
    case CameraClip::BottomMid:
        return {0.5, 1};
    case CameraClip::BottomRight:
        return {1, 1};
    default:
        return {0.5, 0.5};
    }
}

QRectF centredSquareSource(int width, int height)
{
    const int m = std::min(width, height);
    // Integer halving starts the crop on a whole pixel: 1921 x 1080 starts at column 420, with the
    // odd column left over on the right.
    return QRectF(double((width - m) / 2) / width, double((height - m) / 2) / height, double(m) / width,
                  double(m) / height);
}

QRectF regionSource(const QRect& region, int width, int height)
{
    return QRectF(double(region.left()) / width, double(region.top()) / height,
                  double(region.right() - region.left() + 1) / width,
                  double(region.bottom() - region.top() + 1) / height);
}

} // namespace LayerPlacement
