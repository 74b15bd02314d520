#pragma once

#include "compose/TransformUniforms.h"

#include <QRectF>
#include <QSize>

class GPUFrame;
struct GPULayerInfo;

// Fills the per-draw uniforms the same way for every back end.
class UniformBuilder
{
public:
    // The quad (-1..1) onto the canvas rectangle (fractions, top-left origin), turned by
    // rotation degrees clockwise about its centre in clip space.
    static void setPlacement(TransformUniforms& u, const QRectF& rect, float rotationDegrees);
    // A plain quad over rect: opacity 1, zoom 1, centre (0.5, 0.5).
    static TransformUniforms forRect(const QRectF& rect);
    // The layer over its frame, whose buffer is bufferSize (maybe larger than the picture).
    static TransformUniforms forLayer(const GPULayerInfo& layer, const GPUFrame& frame,
                                      const QSize& bufferSize);
    // The layer's drop shadow; false when it has no area.
    static bool forShadow(const GPULayerInfo& layer, TransformUniforms& out);
    // A whole-target draw of the region (fractions of the frame) for a crop.
    static TransformUniforms forCrop(const GPUFrame& frame, const QRectF& region);
};
