/*
 * Declares the camera track's model, which adds six camera roles to the id and times of the typed
 * base.
 */
#pragma once

#include "project/CameraClip.h"
#include "project/TypedClipListModel.h"

class RecordMetadata;

// The camera track of the edit. New clips start with the style of the project's camera layer.
class CameraClipListModel : public TypedClipListModel<CameraClip>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The first three reuse the base's codes; Size follows on from EndRole, so inserting a role
    // shifts those after it.
    enum Roles {
        Id = IdRole,
        StartMs = StartRole,
        EndMs = EndRole,
        Size,
        RoundCorner,
        Mirror,
        PositionType,
        Position,
        IsActive,
    };
    Q_ENUM(Roles)

    explicit CameraClipListModel(RecordMetadata* metadata, QObject* parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void addClip(const CameraClip& clip);
    Q_INVOKABLE void removeClip(const QString& clipId);
    void clear();

signals:
    void countChanged();

protected:
    QVariant ownRoleValue(const CameraClip& clip, int role) const override;
    bool applyOwnRole(int row, int role, const QVariant& value) override;
    void fillFromMap(CameraClip& clip, const QVariantMap& item) const override;
    // A class template cannot carry Q_OBJECT, so the signal is declared here and raised through
    // this hook.
    void notifyCountChanged() override { emit countChanged(); }

private:
    // Not owned and may be null; it is read when a clip is filled from a map.
    RecordMetadata* m_metadata;
};
