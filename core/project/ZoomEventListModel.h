/*
 * Declares the list of zooms as a Qt model for QML. The template base stores the events by value
 * and calls the protected overrides for the roles and map keys that only zooms have.
 */
#pragma once

#include "project/TypedClipListModel.h"
#include "project/ZoomEvent.h"

class RecordMetadata;

// The zoom track of the edit.
class ZoomEventListModel : public TypedClipListModel<ZoomEvent>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        // Shares the base's numbers, so Zooms takes the next one after EndMs.
        Id = IdRole,
        StartMs = StartRole,
        EndMs = EndRole,
        Zooms,
        IsActive,
    };
    Q_ENUM(Roles)

    explicit ZoomEventListModel(RecordMetadata* metadata, QObject* parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void addZoomEvent(const ZoomEvent& event);
    Q_INVOKABLE void removeZoomEvent(const QString& eventId);

signals:
    void countChanged();

protected:
    QVariant ownRoleValue(const ZoomEvent& event, int role) const override;
    bool applyOwnRole(int row, int role, const QVariant& value) override;
    void fillFromMap(ZoomEvent& event, const QVariantMap& item) const override;
    // The template base has no signal of its own and announces count changes through this.
    void notifyCountChanged() override { emit countChanged(); }

private:
    RecordMetadata* m_metadata;
};
