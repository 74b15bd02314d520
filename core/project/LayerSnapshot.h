#pragma once

#include <QJsonObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

// One canvas layer as it stood when recording began.
struct LayerSnapshot {
    QString layerId;
    QString layerName;
    int layerType = 0; // LayerType code
    QRectF geometry; // canvas fractions
    QPointF anchor;
    double rotation = 0;
    double opacity = 0;
    int zIndex = 0;
    bool isVisible = false;
    double cornerRadius = 0;
    int screenIndex = -1;
    int cameraIndex = -1;
    bool cameraMirror = false;
    int screenCaptureMode = 0; // 0 whole display, 1 display region, 2 one window
    QRect orginSourceRegion; // display pixels, as recorded
    QRect sourceRegion; // display pixels, after a crop
    QSize videoSize; // -1 x -1 until known
    int cameraPosType = 8; // CameraClip::PosType, BottomRight

    QJsonObject toJson() const;
    static LayerSnapshot fromJson(const QJsonObject& json);
};
