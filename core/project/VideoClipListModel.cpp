#include "VideoClipListModel.h"

VideoClipListModel::VideoClipListModel(RecordMetadata* metadata, QObject* parent)
    : TypedClipListModel(parent)
    , m_metadata(metadata)
{
}

QHash<int, QByteArray> VideoClipListModel::roleNames() const
{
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

QVariant VideoClipListModel::roleValue(const VideoClip& clip, int role) const
{
    switch (role) {
    case Id:
        return clip.id();
    case StartMs:
        return qlonglong(clip.startMs());
    case EndMs:
        return qlonglong(clip.endMs());
    case Speed:
        return clip.speed();
    default:
        return {};
    }
}

bool VideoClipListModel::applyRole(int row, int role, const QVariant& value)
{
    VideoClip& clip = clips()[row];
    switch (role) {
    case StartMs:
        clip.setStartMs(value.toLongLong());
        return true;
    case EndMs:
        clip.setEndMs(value.toLongLong());
        return true;
    case Speed:
        clip.setSpeed(value.toDouble());
        // Announced even when unchanged: the editor re-times its preview on it.
        emit clipSpeedChanged(row, clip.speed());
        return true;
    default:
        return false;
    }
}

VideoClip VideoClipListModel::clipFromMap(const QVariantMap& item) const
{
    VideoClip clip(item.value(QStringLiteral("elementId")).toString());
    if (item.contains(QStringLiteral("startTime")))
        clip.setStartMs(item.value(QStringLiteral("startTime")).toLongLong());
    if (item.contains(QStringLiteral("endTime")))
        clip.setEndMs(item.value(QStringLiteral("endTime")).toLongLong());
    if (item.contains(QStringLiteral("speed")))
        clip.setSpeed(item.value(QStringLiteral("speed")).toDouble());
    return clip;
}
