#pragma once

#include <QPointF>
#include <QRectF>

class GPUFrame;

// One layer for GPUCompositor::composeLayer. Coordinates are canvas fractions (origin top-left,
// y down) unless a field says otherwise.
struct GPULayerInfo {
    GPUFrame* frame = nullptr; // not owned; null draws nothing
    QRectF rect{0, 0, 0, 0};
    float opacity = 1.0f;
    float rotation = 0; // degrees, clockwise on screen, about the quad's centre
    int zIndex = 0; // the caller orders its calls by it; the background uses -1000
    double cornerRadius = 0; // times half the shorter side
    float cornerRectRatio = 1.0f; // quad width / height in pixels
    bool visible = true;
    QPointF zoomCenter{0.5, 0.5}; // source point (within sourceRegion) shown at the centre
    float zoomFactor = 1.0f;
    float blurAmount = 0; // radial zoom blur around zoomCenter
    QPointF motionBlurDir{0, 0};
    float motionBlurAmount = 0; // wins over blurAmount
    QRectF sourceRegion{0, 0, 0, 0}; // fractions of the frame's nominal size; empty = whole
    bool mirrorHorizontal = false;
    bool shadowEnabled = false;
    float shadowOffsetX = 0;
    float shadowOffsetY = 0;
    float shadowBlur = 0; // soft edge width, added on every side
    float shadowOpacity = 0.6f;
};
