#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>

#include <optional>

// Camera placement on the canvas, in canvas fractions: the size and corner steps of the
// controls and the nine places flush against the canvas edges. Shared by the project's
// camera layer and its camera clips.
class CameraGeometry
{
public:
    // The codes are stored in project files (CameraClip::PosType uses the same).
    enum Place : int {
        TopLeft = 0,
        TopMid = 1,
        TopRight = 2,
        LeftMid = 3,
        Center = 4,
        RightMid = 5,
        BottomLeft = 6,
        BottomMid = 7,
        BottomRight = 8,
        Custom = 9,
    };

    // Top-left of a rectangle of that size at that place; (-1, -1) for Custom and unknown places.
    static QPointF placeTopLeft(int place, float width, float height);
    // The place whose top-left is within 0.01 of the point, else Custom.
    static Place placeAt(QPointF point, float width, float height);

    static float calceAspectRatio(QSize size);
    static int cameraLayerGeometry2Size(double aspect, const QRectF& rect);
    // Empty when the rectangle already has that size.
    static std::optional<QRectF> calcCameraGeometryBySize(QSize canvas, QRectF rect, int place, int step);
    static QRectF calcCameraGeometryByPosType(QRectF rect, int place);
    static double cameraLayerSizeInt2Double(int step);
    static int cameraLayerSizeDouble2Int(double size);
    static double cameraLayerRoundCornerInt2Double(int step);
    static int cameraLayerRoundCornerDouble2Int(double corner);
};
