/*
 * Stateless arithmetic between the controls' whole steps, fractions of the canvas and the nine
 * flush places. placeTopLeft() turns a place into coordinates and placeAt() goes the other way
 * within a tolerance. The resize and move helpers build on placeTopLeft() and return a new
 * rectangle, leaving it to the caller to store it.
 */
#include "project/CameraGeometry.h"

#include <algorithm>
#include <cmath>

QPointF CameraGeometry::placeTopLeft(int place, float width, float height)
{
    // Capped at the whole canvas, so that right and bottom cannot go below 0. A width of 0.3
    // leaves right at 0.7, which puts TopMid at x 0.35.
    const float w = std::min(width, 1.0f);
    const float h = std::min(height, 1.0f);
    const float right = 1.0f - w;
    const float bottom = 1.0f - h;
    switch (place) {
    case TopLeft:
        return {0.0, 0.0};
    case TopMid:
        return {right * 0.5f, 0.0};
    case TopRight:
        return {right, 0.0};
    case LeftMid:
        return {0.0, bottom * 0.5f};
    case Center:
        return {right * 0.5f, bottom * 0.5f};
    case RightMid:
        return {right, bottom * 0.5f};
    case BottomLeft:
        return {0.0, bottom};
    case BottomMid:
        return {right * 0.5f, bottom};
    case BottomRight:
        return {right, bottom};
    default:
        // No real place has a negative coordinate, so callers can recognise this answer by its
        // sign.
        return {-1.0, -1.0};
    }
}

CameraGeometry::Place CameraGeometry::placeAt(QPointF point, float width, float height)
{
    const float x = float(point.x());
    const float y = float(point.y());
    const float right = 1.0f - std::min(width, 1.0f);
    const float bottom = 1.0f - std::min(height, 1.0f);
    const auto near = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
    struct Spot {
        float x;
        float y;
        Place type;
    };
    // Tested in this order; the first match wins.
    const Spot spots[] = {
        {0, 0, TopLeft},
        {right, 0, TopRight},
        {0, bottom, BottomLeft},
        {right, bottom, BottomRight},
        {right / 2, 0, TopMid},
        {right / 2, bottom, BottomMid},
        {0, bottom / 2, LeftMid},
        {right, bottom / 2, RightMid},
        {right / 2, bottom / 2, Center},
    };
    // Places can coincide: at full width right is 0, so the point 0, 0 fits TopLeft, TopRight and
    // TopMid, and the order of the table makes it TopLeft.
    for (const Spot& spot : spots) {
        if (near(x, spot.x) && near(y, spot.y))
            return spot.type;
    }
    return Custom;
}

float CameraGeometry::calceAspectRatio(QSize size)
{
    // An empty canvas counts as square, which also keeps the division away from zero.
    if (size.width() <= 0 || size.height() <= 0)
        return 1.0f;
    return float(size.width()) / float(size.height());
}

int CameraGeometry::cameraLayerGeometry2Size(double aspect, const QRectF& rect)
{
    return int((aspect >= 1 ? rect.height() : rect.width()) * 100);
}

std::optional<QRectF> CameraGeometry::calcCameraGeometryBySize(QSize canvas, QRectF rect,
                                                               int place, int step)
{
    const double size = step / 100.0;
    const float aspect = calceAspectRatio(canvas);
    double width = 0;
    double height = 0;
    // Landscape-shaped on the canvas: the step measures the height, else the width.
    if (double(canvas.width()) * rect.width() >= double(canvas.height()) * rect.height()) {
        // Already that size: the empty result tells the caller to store and announce nothing.
        if (qFuzzyCompare(rect.height(), size))
            return std::nullopt;
        height = size;
        // The other side follows from the aspect ratio but stops at the canvas edge: at aspect
        // 1.5, step 80 would give 1.2 and becomes 1.
        width = std::min(float(step) * aspect / 100.0f, 1.0f);
    } else {
        if (qFuzzyCompare(rect.width(), size))
            return std::nullopt;
        width = size;
        height = std::min(float(step) / aspect / 100.0f, 1.0f);
    }
    QPointF topLeft = rect.topLeft();
    // A flush rectangle is placed anew for its new size. A Custom one, or one with an unknown
    // code, keeps its top-left and grows to the right and down.
    if (place != Custom) {
        const QPointF placed = placeTopLeft(place, float(width), float(height));
        if (placed.x() >= 0 && placed.y() >= 0)
            topLeft = placed;
    }
    return QRectF(topLeft.x(), topLeft.y(), width, height);
}

QRectF CameraGeometry::calcCameraGeometryByPosType(QRectF rect, int place)
{
    // placeTopLeft() would answer -1, -1 for Custom and move the rectangle off the canvas.
    if (place == Custom)
        return rect;
    rect.moveTopLeft(placeTopLeft(place, float(rect.width()), float(rect.height())));
    return rect;
}

double CameraGeometry::cameraLayerSizeInt2Double(int step)
{
    return step / 100.0;
}

int CameraGeometry::cameraLayerSizeDouble2Int(double size)
{
    return int(size * 100);
}

double CameraGeometry::cameraLayerRoundCornerInt2Double(int step)
{
    // Fifty steps cover the range: 25 gives 0.5, and anything above 50 stays at 1.
    return std::clamp(step / 50.0, 0.0, 1.0);
}

int CameraGeometry::cameraLayerRoundCornerDouble2Int(double corner)
{
    return int(corner * 50);
}
