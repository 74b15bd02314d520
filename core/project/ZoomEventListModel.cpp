/*
 * Supplies the zoom list with its role names and the factor and active roles. The base handles the
 * id, the times and the row changes, and reaches the functions here for the rest.
 */
#include "project/ZoomEventListModel.h"

ZoomEventListModel::ZoomEventListModel(RecordMetadata* metadata, QObject* parent)
    : TypedClipListModel(parent)
    , m_metadata(metadata)
{
}

QHash<int, QByteArray> ZoomEventListModel::roleNames() const
{
    // The names serve as QML role names and as the keys of get() and setProperty().
    return {{Id, "elementId"},
            {StartMs, "startTime"},
            {EndMs, "endTime"},
            {Zooms, "zooms"},
            {IsActive, "isActive"}};
}

void ZoomEventListModel::addZoomEvent(const ZoomEvent& event)
{
    append(event);
}

void ZoomEventListModel::removeZoomEvent(const QString& eventId)
{
    removeById(eventId);
}

QVariant ZoomEventListModel::ownRoleValue(const ZoomEvent& event, int role) const
{
    switch (role) {
    case Zooms:
        return event.zooms();
    case IsActive:
        return event.isActive();
    default:
        return {};
    }
}

bool ZoomEventListModel::applyOwnRole(int row, int role, const QVariant& value)
{
    // A reference, so the setters change the stored element. The row must be valid; setData() and
    // setProperty() check it before.
    ZoomEvent& event = clips()[row];
    switch (role) {
    case Zooms:
        event.setZooms(value.toDouble());
        return true;
    case IsActive:
        event.setIsActive(value.toBool());
        return true;
    default:
        // On false, setData() fails and sends no dataChanged.
        return false;
    }
}

void ZoomEventListModel::fillFromMap(ZoomEvent& event, const QVariantMap& item) const
{
    // Keys left out keep the new event's values: factor 0.0 and active.
    if (item.contains(QStringLiteral("zooms")))
        event.setZooms(item.value(QStringLiteral("zooms")).toDouble());
    if (item.contains(QStringLiteral("isActive")))
        event.setIsActive(item.value(QStringLiteral("isActive")).toBool());
}
