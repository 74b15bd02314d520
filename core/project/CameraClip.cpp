/*
 * Holds one camera clip's time span and style, with the rectangle in canvas fractions and the
 * corner as a fraction. The size and corner properties deal in whole steps, which CameraGeometry
 * converts on each call. A new size or place recomputes the rectangle, so those setters announce
 * the position too. The canvas size has to be set before setSize(), which takes the aspect ratio
 * from it; toJson() does not write it, so fromJson() gets it from its caller.
 */
#include "project/CameraClip.h"

#include "project/CameraGeometry.h"
#include "project/JsonRead.h"
#include "project/PropertyAssign.h"
#include "project/LayerSnapshot.h"
#include "project/LayerType.h"

#include <algorithm>
#include <cmath>

CameraClip::CameraClip(const QString& id, QObject* parent)
    : QObject(parent)
    , m_id(id)
{
}

// A QObject has no copy constructor of its own to call, so the fields are copied by hand. The copy
// has no parent, and signal connections stay with the original.
CameraClip::CameraClip(const CameraClip& other)
    : QObject(nullptr)
    , m_id(other.m_id)
    , m_startMs(other.m_startMs)
    , m_endMs(other.m_endMs)
    , m_isActive(other.m_isActive)
    , m_canvasSize(other.m_canvasSize)
    , m_geometry(other.m_geometry)
    , m_posType(other.m_posType)
    , m_mirror(other.m_mirror)
    , m_roundCorner(other.m_roundCorner)
{
}

CameraClip& CameraClip::operator=(const CameraClip& other)
{
    if (this == &other)
        return *this;
    m_id = other.m_id;
    m_startMs = other.m_startMs;
    m_endMs = other.m_endMs;
    m_isActive = other.m_isActive;
    m_canvasSize = other.m_canvasSize;
    m_geometry = other.m_geometry;
    m_posType = other.m_posType;
    m_mirror = other.m_mirror;
    m_roundCorner = other.m_roundCorner;
    // The signals wait until the last field is copied, so a slot that reads several properties
    // never sees a mix of the old and the new clip.
    emit startMsChanged();
    emit endMsChanged();
    emit sizeChanged();
    emit roundCornerChanged();
    emit mirrorChanged();
    emit posTypeChanged();
    emit positionChanged();
    return *this;
}

int CameraClip::size() const
{
    // The step is derived, not stored: on a landscape canvas a rectangle 0.25 high gives 25.
    return CameraGeometry::cameraLayerGeometry2Size(CameraGeometry::calceAspectRatio(m_canvasSize),
                                                    m_geometry);
}

int CameraClip::roundCorner() const
{
    return CameraGeometry::cameraLayerRoundCornerDouble2Int(m_roundCorner);
}

void CameraClip::setStartMs(qint64 ms)
{
    assignProperty(this, m_startMs, ms, &CameraClip::startMsChanged);
}

void CameraClip::setEndMs(qint64 ms)
{
    assignProperty(this, m_endMs, ms, &CameraClip::endMsChanged);
}

void CameraClip::setIsActive(bool active)
{
    assignProperty(this, m_isActive, active, &CameraClip::isActiveChanged);
}

void CameraClip::setSize(int step)
{
    if (step == size())
        return;
    // The place goes along so that a flush rectangle stays flush. On a square canvas, a
    // BottomRight rectangle of 0.25 by 0.25 set to step 50 moves its top-left from 0.75, 0.75 to
    // 0.5, 0.5.
    const std::optional<QRectF> resized =
        CameraGeometry::calcCameraGeometryBySize(m_canvasSize, m_geometry, m_posType, step);
    if (!resized)
        return;
    m_geometry = *resized;
    emit sizeChanged();
    emit positionChanged();
}

void CameraClip::setRoundCorner(int step)
{
    if (step == roundCorner())
        return;
    // The conversion clamps, so step 60 is stored as 1.0 and reads back as 50.
    m_roundCorner = CameraGeometry::cameraLayerRoundCornerInt2Double(step);
    emit roundCornerChanged();
}

void CameraClip::setMirror(bool mirror)
{
    assignProperty(this, m_mirror, mirror, &CameraClip::mirrorChanged);
}

void CameraClip::setPosType(PosType type)
{
    if (m_posType == type)
        return;
    // For Custom the rectangle comes back unmoved, so a camera set free starts from where it last
    // sat.
    m_geometry = CameraGeometry::calcCameraGeometryByPosType(m_geometry, type);
    m_posType = type;
    emit posTypeChanged();
    emit positionChanged();
}

void CameraClip::setPosition(const QPointF& position)
{
    if (position == m_geometry.topLeft()) // QPointF compares fuzzily
        return;
    m_geometry.moveTopLeft(position);
    // Without this the next setSize() would pull the rectangle back to its old flush place.
    m_posType = Custom;
    emit posTypeChanged();
    emit positionChanged();
}

void CameraClip::setCameraLayerParam(const CameraLayerParam& param)
{
    // Writes the fields without any signal, so a view that already shows the clip learns nothing
    // from this call. It suits a clip that is still being built, as in
    // CameraClipListModel::fillFromMap().
    m_geometry = param.geometry;
    m_posType = param.posType;
    m_mirror = param.mirror;
    m_roundCorner = param.roundCorner;
    m_canvasSize = param.canvasSize;
}

void CameraClip::fillCameraLayerStyleParams(LayerSnapshot* snapshot) const
{
    // A null snapshot or one of another layer type is left untouched.
    if (!snapshot || snapshot->layerType != LayerType_Camera)
        return;
    snapshot->geometry = m_geometry;
    snapshot->cornerRadius = m_roundCorner;
    snapshot->cameraMirror = m_mirror;
    snapshot->cameraPosType = m_posType;
}

QJsonObject CameraClip::toJson() const
{
    return {{QStringLiteral("id"), m_id},
            {QStringLiteral("startMs"), m_startMs},
            {QStringLiteral("endMs"), m_endMs},
            {QStringLiteral("isActive"), m_isActive},
            {QStringLiteral("posType"), int(m_posType)},
            {QStringLiteral("mirror"), m_mirror},
            {QStringLiteral("roundCorner"), m_roundCorner},
            {QStringLiteral("geometry"), JsonRead::toJson(m_geometry)}};
}

CameraClip CameraClip::fromJson(const QJsonObject& json, QSize canvasSize)
{
    CameraClip clip(JsonRead::string(json, QStringLiteral("id")));
    JsonRead::timeSpan(json, QStringLiteral("startMs"), QStringLiteral("endMs"),
                       QStringLiteral("camera clip ") + clip.m_id, &clip.m_startMs, &clip.m_endMs);
    clip.m_isActive = JsonRead::boolean(json, QStringLiteral("isActive"), true);
    // A code outside the enumeration is kept as read. setSize() then leaves the top-left where it
    // is, because such a code has no place to return to.
    clip.m_posType = PosType(JsonRead::integer(json, QStringLiteral("posType"), TopLeft));
    clip.m_mirror = JsonRead::boolean(json, QStringLiteral("mirror"), false);
    clip.m_roundCorner = JsonRead::number(json, QStringLiteral("roundCorner"), 0);
    clip.m_geometry = JsonRead::rectF(json.value(QStringLiteral("geometry")));
    clip.m_canvasSize = canvasSize;
    return clip;
}

QPointF CameraClip::PosTypeToXY(PosType type, float width, float height)
{
    return CameraGeometry::placeTopLeft(type, width, height);
}

CameraClip::PosType CameraClip::XYToPosType(QPointF point, float width, float height)
{
    return PosType(CameraGeometry::placeAt(point, width, height));
}
