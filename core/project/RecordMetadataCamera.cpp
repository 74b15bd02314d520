// The camera layer's placement and the camera geometry helpers of RecordMetadata.
#include "project/RecordMetadata.h"

#include "sources/LayerType.h"

#include <algorithm>

namespace {
const int kDefaultCameraSize = 20;
}

float RecordMetadata::calceAspectRatio(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return 1.0f;
    return float(size.width()) / float(size.height());
}

int RecordMetadata::cameraLayerGeometry2Size(double aspect, const QRectF& rect)
{
    return int((aspect >= 1 ? rect.height() : rect.width()) * 100);
}

std::optional<QRectF> RecordMetadata::calcCameraGeometryBySize(QSize canvas, QRectF rect,
                                                               CameraClip::PosType type, int step)
{
    const double size = step / 100.0;
    const float aspect = calceAspectRatio(canvas);
    double width = 0;
    double height = 0;
    // Landscape-shaped on the canvas: the step measures the height, else the width.
    if (double(canvas.width()) * rect.width() >= double(canvas.height()) * rect.height()) {
        if (qFuzzyCompare(rect.height(), size))
            return std::nullopt;
        height = size;
        width = std::min(float(step) * aspect / 100.0f, 1.0f);
    } else {
        if (qFuzzyCompare(rect.width(), size))
            return std::nullopt;
        width = size;
        height = std::min(float(step) / aspect / 100.0f, 1.0f);
    }
    QPointF topLeft = rect.topLeft();
    if (type != CameraClip::Custom) {
        const QPointF placed = CameraClip::PosTypeToXY(type, float(width), float(height));
        if (placed.x() >= 0 && placed.y() >= 0)
            topLeft = placed;
    }
    return QRectF(topLeft.x(), topLeft.y(), width, height);
}

QRectF RecordMetadata::calcCameraGeometryByPosType(QRectF rect, CameraClip::PosType type)
{
    if (type == CameraClip::Custom)
        return rect;
    rect.moveTopLeft(CameraClip::PosTypeToXY(type, float(rect.width()), float(rect.height())));
    return rect;
}

double RecordMetadata::cameraLayerSizeInt2Double(int step)
{
    return step / 100.0;
}

int RecordMetadata::cameraLayerSizeDouble2Int(double size)
{
    return int(size * 100);
}

double RecordMetadata::cameraLayerRoundCornerInt2Double(int step)
{
    return std::clamp(step / 50.0, 0.0, 1.0);
}

int RecordMetadata::cameraLayerRoundCornerDouble2Int(double corner)
{
    return int(corner * 50);
}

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
        if (layer.geometry.x() == position.x() && layer.geometry.y() == position.y())
            return false;
        layer.geometry.moveTopLeft(position);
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
