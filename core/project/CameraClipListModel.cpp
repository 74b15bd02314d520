/*
 * Gives QML the camera track as a list with one role per clip property. The typed base holds the
 * clips, and the overrides here supply what is special to cameras: reading a role, writing a role
 * and styling a clip made from a map. Role values go through the CameraClip setters, so the rules
 * on size, place and free position hold for edits from QML as well.
 */
#include "project/CameraClipListModel.h"

#include "project/RecordMetadata.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// QML hands steps over as numbers; a step is the number truncated toward zero.
int truncatedStep(const QVariant& value)
{
    const double d = value.toDouble();
    // NaN would pass through the clamp, and converting it to int is undefined, so NaN and the
    // infinities become 0. Finite values are cut: 12.9 gives 12 and -3.7 gives -3.
    if (!std::isfinite(d))
        return 0;
    return int(std::clamp(d, double(INT_MIN), double(INT_MAX)));
}
} // namespace

CameraClipListModel::CameraClipListModel(RecordMetadata* metadata, QObject* parent)
    : TypedClipListModel(parent)
    , m_metadata(metadata)
{
}

QHash<int, QByteArray> CameraClipListModel::roleNames() const
{
    return {{Id, "elementId"},         {StartMs, "startTime"}, {EndMs, "endTime"},
            {Size, "size"},            {RoundCorner, "roundCorner"}, {Mirror, "mirror"},
            {PositionType, "posType"}, {Position, "position"}, {IsActive, "isActive"}};
}

void CameraClipListModel::addClip(const CameraClip& clip)
{
    append(clip);
}

void CameraClipListModel::removeClip(const QString& clipId)
{
    removeById(clipId);
}

void CameraClipListModel::clear()
{
    removeAll();
}

QVariant CameraClipListModel::ownRoleValue(const CameraClip& clip, int role) const
{
    switch (role) {
    case Size:
        return clip.size();
    case RoundCorner:
        return clip.roundCorner();
    case Mirror:
        return clip.mirror();
    case PositionType:
        // Handed out as a plain number, the form that applyOwnRole() takes back with toInt().
        return int(clip.posType());
    case Position:
        return clip.position();
    case IsActive:
        return clip.isActive();
    default:
        return {};
    }
}

bool CameraClipListModel::applyOwnRole(int row, int role, const QVariant& value)
{
    // The row is not checked here; the caller must pass one that exists. True means that the role
    // is known, even if the setter found nothing to change.
    CameraClip& clip = clips()[row];
    switch (role) {
    case Size:
        clip.setSize(truncatedStep(value));
        return true;
    case RoundCorner:
        clip.setRoundCorner(truncatedStep(value));
        return true;
    case Mirror:
        clip.setMirror(value.toBool());
        return true;
    case PositionType:
        clip.setPosType(CameraClip::PosType(value.toInt()));
        return true;
    case Position:
        clip.setPosition(value.toPointF());
        return true;
    case IsActive:
        clip.setIsActive(value.toBool());
        return true;
    default:
        return false;
    }
}

void CameraClipListModel::fillFromMap(CameraClip& clip, const QVariantMap& item) const
{
    if (item.contains(QStringLiteral("isActive")))
        clip.setIsActive(item.value(QStringLiteral("isActive")).toBool());

    // Without metadata the clip gets the style of a default-made snapshot and an empty canvas
    // size, which counts as aspect ratio 1.
    const LayerSnapshot camera = m_metadata ? m_metadata->cameraLayer() : LayerSnapshot();
    CameraClip::CameraLayerParam style;
    style.geometry = camera.geometry;
    style.posType = CameraClip::PosType(camera.cameraPosType);
    style.mirror = camera.cameraMirror;
    style.roundCorner = camera.cornerRadius;
    style.canvasSize = m_metadata ? m_metadata->canvasSize() : QSize();
    // This overwrites the whole style, so it has to come before the map's own values. It also
    // brings the canvas size that setSize() below needs.
    clip.setCameraLayerParam(style);

    // The free position goes last, so a map with both a place and a position ends Custom.
    if (item.contains(QStringLiteral("size")))
        clip.setSize(item.value(QStringLiteral("size")).toInt());
    if (item.contains(QStringLiteral("roundCorner")))
        clip.setRoundCorner(item.value(QStringLiteral("roundCorner")).toInt());
    if (item.contains(QStringLiteral("mirror")))
        clip.setMirror(item.value(QStringLiteral("mirror")).toBool());
    // Set after the size, so that a new place is worked out from the final width and height.
    if (item.contains(QStringLiteral("posType")))
        clip.setPosType(CameraClip::PosType(item.value(QStringLiteral("posType")).toInt()));
    if (item.contains(QStringLiteral("position")))
        clip.setPosition(item.value(QStringLiteral("position")).toPointF());
}
