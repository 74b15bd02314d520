#pragma once

#include "TypedClipListModel.h"
#include "ZoomEvent.h"

class RecordMetadata;

// The zoom track of the edit.
class ZoomEventListModel : public TypedClipListModel<ZoomEvent>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        Id = Qt::UserRole + 1,
        StartMs,
        EndMs,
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
    QVariant roleValue(const ZoomEvent& event, int role) const override;
    bool applyRole(int row, int role, const QVariant& value) override;
    ZoomEvent clipFromMap(const QVariantMap& item) const override;
    void notifyCountChanged() override { emit countChanged(); }

private:
    RecordMetadata* m_metadata;
};
