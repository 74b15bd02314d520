#pragma once

#include "project/CameraGeometry.h"

#include <QJsonObject>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSize>

struct LayerSnapshot;

// A stretch of the recording during which the camera picture is placed and styled by the
// clip instead of by the recording's camera layer.
class CameraClip : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(qlonglong startMs READ startMs WRITE setStartMs NOTIFY startMsChanged)
    Q_PROPERTY(qlonglong endMs READ endMs WRITE setEndMs NOTIFY endMsChanged)
    Q_PROPERTY(int size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(int roundCorner READ roundCorner WRITE setRoundCorner NOTIFY roundCornerChanged)
    Q_PROPERTY(bool mirror READ mirror WRITE setMirror NOTIFY mirrorChanged)
    Q_PROPERTY(PosType posType READ posType WRITE setPosType NOTIFY posTypeChanged)
    Q_PROPERTY(QPointF position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(bool isActive READ isActive WRITE setIsActive NOTIFY isActiveChanged)

public:
    // Where the camera rectangle sits on the canvas, flush against its edges.
    // The codes are stored in project files; posType has no range test, hence the fixed type.
    enum PosType : int {
        TopLeft = CameraGeometry::TopLeft,
        TopMid = CameraGeometry::TopMid,
        TopRight = CameraGeometry::TopRight,
        LeftMid = CameraGeometry::LeftMid,
        Center = CameraGeometry::Center,
        RightMid = CameraGeometry::RightMid,
        BottomLeft = CameraGeometry::BottomLeft,
        BottomMid = CameraGeometry::BottomMid,
        BottomRight = CameraGeometry::BottomRight,
        Custom = CameraGeometry::Custom,
    };
    Q_ENUM(PosType)

    // A clip's whole style at once.
    struct CameraLayerParam {
        QRectF geometry;
        PosType posType = TopLeft;
        bool mirror = false;
        double roundCorner = 0; // fraction 0..1
        QSize canvasSize;
    };

    explicit CameraClip(const QString& id = QString(), QObject* parent = nullptr);
    CameraClip(const CameraClip& other);
    // Copies every field, then announces all but the active flag as changed.
    CameraClip& operator=(const CameraClip& other);

    QString id() const { return m_id; }
    qint64 startMs() const { return m_startMs; }
    qint64 endMs() const { return m_endMs; }
    bool isActive() const { return m_isActive; }
    int size() const; // size step
    int roundCorner() const; // corner step
    bool mirror() const { return m_mirror; }
    PosType posType() const { return m_posType; }
    QPointF position() const { return m_geometry.topLeft(); }
    QRectF geometry() const { return m_geometry; }
    double doubleRoundCorner() const { return m_roundCorner; }
    QSize canvasSize() const { return m_canvasSize; }

    void setId(const QString& id) { m_id = id; }
    void setStartMs(qint64 ms);
    void setEndMs(qint64 ms);
    void setIsActive(bool active);
    void setSize(int step);
    void setRoundCorner(int step);
    void setMirror(bool mirror);
    void setPosType(PosType type);
    void setPosition(const QPointF& position);
    void setCameraLayerParam(const CameraLayerParam& param);
    void setCanvasSize(const QSize& size) { m_canvasSize = size; }

    // Puts this clip's placement and style onto a camera layer's snapshot.
    void fillCameraLayerStyleParams(LayerSnapshot* snapshot) const;

    QJsonObject toJson() const;
    static CameraClip fromJson(const QJsonObject& json, QSize canvasSize);

    // Top-left of a rectangle of that size at that place; (-1, -1) for Custom and unknown types.
    static QPointF PosTypeToXY(PosType type, float width, float height);
    // The place whose top-left is within 0.01 of the point, else Custom.
    static PosType XYToPosType(QPointF point, float width, float height);

signals:
    void startMsChanged();
    void endMsChanged();
    void sizeChanged();
    void roundCornerChanged();
    void mirrorChanged();
    void posTypeChanged();
    void positionChanged();
    void isActiveChanged();

private:
    QString m_id;
    qint64 m_startMs = 0;
    qint64 m_endMs = 0;
    bool m_isActive = true;
    QSize m_canvasSize;
    QRectF m_geometry;
    PosType m_posType = TopLeft;
    bool m_mirror = false;
    double m_roundCorner = 0;
};

Q_DECLARE_METATYPE(CameraClip)
