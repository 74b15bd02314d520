// The camera layer's placement.
#include "project/RecordMetadata.h"

#include "project/LayerType.h"

#include <algorithm>

namespace {
// Size step reported when the project has no camera layer to measure.
const int kDefaultCameraSize = 20;
}

// Runs change on each camera layer in m_initialLayers and returns true if at least one call
// reported a change. The type test stands first, so the callback never sees another kind of layer.
// The loop does not stop at the first success, so later camera layers get the same change.
bool RecordMetadata::changeCameraLayers(const std::function<bool(LayerSnapshot&)>& change)
{
    bool changed = false;
    for (LayerSnapshot& layer : m_initialLayers) {
        if (layer.layerType == LayerType_Camera && change(layer))
            changed = true;
    }
    return changed;
}

int RecordMetadata::getCameraLayerSize() const
{
    if (cameraLayer().layerType != LayerType_Camera)
        return kDefaultCameraSize;
    return cameraLayerGeometry2Size(canvasAspectRatio(), cameraLayer().geometry);
}

bool RecordMetadata::setCameraLayerSize(int step)
{
    return changeCameraLayers([&](LayerSnapshot& layer) {
        // The stored position type goes into the calculation, so a resize depends on the preset
        // the layer has at that moment. An empty result leaves the layer as it was and counts as
        // no change.
        const std::optional<QRectF> resized = calcCameraGeometryBySize(
            m_canvasSize, layer.geometry, CameraClip::PosType(layer.cameraPosType), step);
        if (!resized)
            return false;
        layer.geometry = *resized;
        return true;
    });
}

QPointF RecordMetadata::getCameraLayerPosition() const
{
    return cameraLayer().geometry.topLeft();
}

bool RecordMetadata::setCameraLayerPosition(const QPointF& position)
{
    return changeCameraLayers([&](LayerSnapshot& layer) {
        // The coordinates are compared one by one because QPointF's own == is fuzzy and would
        // swallow very small moves.
        if (layer.geometry.x() == position.x() && layer.geometry.y() == position.y())
            return false;
        layer.geometry.moveTopLeft(position);
        // A move by hand ends the preset; otherwise the next resize would still be calculated for
        // the old one.
        layer.cameraPosType = CameraClip::Custom;
        return true;
    });
}

int RecordMetadata::getCameraLayerRoundCorner() const
{
    return cameraLayerRoundCornerDouble2Int(cameraLayer().cornerRadius);
}

bool RecordMetadata::setCameraLayerRoundCorner(int step)
{
    const double corner = cameraLayerRoundCornerInt2Double(step);
    return changeCameraLayers([&](LayerSnapshot& layer) {
        if (layer.cornerRadius == corner)
            return false;
        layer.cornerRadius = corner;
        return true;
    });
}

CameraClip::PosType RecordMetadata::getCameraLayerPosType() const
{
    const LayerSnapshot camera = cameraLayer();
    // Without a camera layer the answer is a fixed preset instead of the field of some other
    // layer.
    if (camera.layerType != LayerType_Camera)
        return CameraClip::BottomLeft;
    return CameraClip::PosType(camera.cameraPosType);
}

bool RecordMetadata::setCameraLayerPosType(CameraClip::PosType type)
{
    return changeCameraLayers([&](LayerSnapshot& layer) {
        if (layer.cameraPosType == type)
            return false;
        layer.cameraPosType = type;
        // Custom keeps the present rectangle, while a preset recalculates it from the present one.
        // Choosing the current type again returns earlier, so it does not reposition the layer.
        if (type != CameraClip::Custom)
            layer.geometry = calcCameraGeometryByPosType(layer.geometry, type);
        return true;
    });
}

bool RecordMetadata::getCameraLayerMirror() const
{
    return cameraLayer().cameraMirror;
}

bool RecordMetadata::setCameraLayerMirror(bool mirror)
{
    return changeCameraLayers([&](LayerSnapshot& layer) {
        if (layer.cameraMirror == mirror)
            return false;
        layer.cameraMirror = mirror;
        return true;
    });
}

bool RecordMetadata::cameraLayerVisible() const
{
    return cameraLayer().isVisible;
}

bool RecordMetadata::setCameraLayerVisible(bool visible)
{
    return changeCameraLayers([&](LayerSnapshot& layer) {
        if (layer.isVisible == visible)
            return false;
        layer.isVisible = visible;
        return true;
    });
}
