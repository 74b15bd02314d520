/*
 * Declares the list of slices as a Qt model for QML. The template base holds the elements and
 * calls the protected overrides for what is particular to slices.
 */
#pragma once

#include "project/TypedClipListModel.h"
#include "project/VideoClip.h"

class RecordMetadata;

// The slices of the edit, in playing order.
class VideoClipListModel : public TypedClipListModel<VideoClip>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        // Aliases of the base's roles, so its switch handles them; own roles continue after EndMs
        // without overlap.
        Id = IdRole,
        StartMs = StartRole,
        EndMs = EndRole,
        Speed,
    };
    Q_ENUM(Roles)

    explicit VideoClipListModel(RecordMetadata* metadata, QObject* parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void addClip(const VideoClip& clip);
    Q_INVOKABLE void removeClip(const QString& clipId);

signals:
    void countChanged();
    void clipSpeedChanged(int index, double speed);

protected:
    QVariant ownRoleValue(const VideoClip& clip, int role) const override;
    bool applyOwnRole(int row, int role, const QVariant& value) override;
    void fillFromMap(VideoClip& clip, const QVariantMap& item) const override;
    // The base calls this after rows are inserted or removed or the list is reset, so count is
    // already up to date.
    void notifyCountChanged() override { emit countChanged(); }

private:
    RecordMetadata* m_metadata;
};
