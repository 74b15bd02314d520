/*
 * Supplies the slice list with its role names and the speed role; the shared base does the row
 * handling, the id and the times.
 */
#include "project/VideoClipListModel.h"

VideoClipListModel::VideoClipListModel(RecordMetadata* metadata, QObject* parent)
    : TypedClipListModel(parent)
    , m_metadata(metadata)
{
}

QHash<int, QByteArray> VideoClipListModel::roleNames() const
{
    // The first three names must match the keys that insert() reads, so that a map from get() can
    // be inserted again.
    return {{Id, "elementId"}, {StartMs, "startTime"}, {EndMs, "endTime"}, {Speed, "speed"}};
}

void VideoClipListModel::addClip(const VideoClip& clip)
{
    append(clip);
}

void VideoClipListModel::removeClip(const QString& clipId)
{
    removeById(clipId);
}

QVariant VideoClipListModel::ownRoleValue(const VideoClip& clip, int role) const
{
    return role == Speed ? QVariant(clip.speed()) : QVariant();
}

bool VideoClipListModel::applyOwnRole(int row, int role, const QVariant& value)
{
    if (role != Speed)
        return false;
    VideoClip& clip = clips()[row];
    // The base calls this only after checking the row, and sends dataChanged itself afterwards.
    clip.setSpeed(value.toDouble());
    // Announced even when unchanged: the editor re-times its preview on it.
    emit clipSpeedChanged(row, clip.speed());
    return true;
}

void VideoClipListModel::fillFromMap(VideoClip& clip, const QVariantMap& item) const
{
    if (item.contains(QStringLiteral("speed")))
        clip.setSpeed(item.value(QStringLiteral("speed")).toDouble());
}
