#pragma once

#include <QPointF>

// Zoom of one screen layer at one output time; the defaults mean no zoom.
struct ZoomAnimationResult {
    float zoom = 1.0f;
    QPointF center{0.5, 0.5}; // content point shown at the layer's centre
    float blur = 0;
    QPointF motionBlurDir{0, 0};
    float motionBlurAmount = 0;
};
