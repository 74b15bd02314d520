#pragma once

#include "project/LayerSnapshot.h"

#include <QPointF>
#include <QRectF>
#include <QSize>

// Where layers land on the canvas, in canvas fractions (origin top-left, y down).
namespace LayerPlacement {

// A recorded region is valid when its corners are in order (x1 <= x2, y1 <= y2).
bool isRegionValid(const QRect& region);
// The content (aspect width / height) fitted into the canvas inside a padding of percent
// (limited to 35) and centred.
QRectF fitContent(double contentAspect, QSize canvas, int paddingPercent);
// The camera's square inside its geometry, placed by its position type.
QRectF cameraSquare(const QRectF& geometry, int posType, QSize canvas);
// The point a camera square shrinks toward, by its position type.
QPointF cameraAnchor(int posType);
// The centred square of a frame, as fractions of it.
QRectF centredSquareSource(int width, int height);
// A recorded region (pixels, right and bottom inclusive) as fractions of the frame.
QRectF regionSource(const QRect& region, int width, int height);

} // namespace LayerPlacement
