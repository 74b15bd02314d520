#include "ZoomEventListModel.h"

ZoomEventListModel::ZoomEventListModel(RecordMetadata* metadata, QObject* parent)
    : TypedClipListModel(parent)
    , m_metadata(metadata)
{
}

QHash<int, QByteArray> ZoomEventListModel::roleNames() const
{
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

QVariant ZoomEventListModel::roleValue(const ZoomEvent& event, int role) const
{
    switch (role) {
    case Id:
        return event.id();
    case StartMs:
        return qlonglong(event.startMs());
    case EndMs:
        return qlonglong(event.endMs());
    case Zooms:
        return event.zooms();
    case IsActive:
        return event.isActive();
    default:
        return {};
    }
}

bool ZoomEventListModel::applyRole(int row, int role, const QVariant& value)
{
    ZoomEvent& event = clips()[row];
    switch (role) {
    case StartMs:
        event.setStartMs(value.toLongLong());
        return true;
    case EndMs:
        event.setEndMs(value.toLongLong());
        return true;
    case Zooms:
        event.setZooms(value.toDouble());
        return true;
    case IsActive:
        event.setIsActive(value.toBool());
        return true;
    default:
        return false;
    }
}

ZoomEvent ZoomEventListModel::clipFromMap(const QVariantMap& item) const
{
    ZoomEvent event(item.value(QStringLiteral("elementId")).toString());
    if (item.contains(QStringLiteral("startTime")))
        event.setStartMs(item.value(QStringLiteral("startTime")).toLongLong());
    if (item.contains(QStringLiteral("endTime")))
        event.setEndMs(item.value(QStringLiteral("endTime")).toLongLong());
    if (item.contains(QStringLiteral("zooms")))
        event.setZooms(item.value(QStringLiteral("zooms")).toDouble());
    if (item.contains(QStringLiteral("isActive")))
        event.setIsActive(item.value(QStringLiteral("isActive")).toBool());
    return event;
}
