#pragma once

#include "compose/TransformUniforms.h"

#include <QRect>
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
    // Output pixels that the layer drawn with u (from forLayer) paints fully opaque whatever lies
    // below: its picture has no alpha (opaqueSource), it is unturned and fully opaque, its zoom
    // samples only inside the picture, and the pixels are clear of its rounded corners and
    // edges. Empty when that cannot be told.
    static QRect opaqueInterior(const GPULayerInfo& layer, const TransformUniforms& u,
                                bool opaqueSource, const QSize& output);
    // The texels of a picture of that buffer size that the layer program drawing with u can
    // sample, blur and filtering included (maybe empty): a YUV picture needs only those
    // converted.
    static QRect sampledTexels(const TransformUniforms& u, const QSize& buffer);
    // Every blur tap of every point the layer samples lies inside the picture: the program
    // need not test each one.
    static bool blurTapsInside(const TransformUniforms& u);
    // The layer's drop shadow; false when it has no area.
    static bool forShadow(const GPULayerInfo& layer, TransformUniforms& out);
    // A whole-target draw of the region (fractions of the frame) for a crop.
    static TransformUniforms forCrop(const GPUFrame& frame, const QRectF& region);
};
