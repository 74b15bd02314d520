/*
 * Converts a layer event to and from JSON. Writing picks the optional keys by operation type,
 * whereas reading goes by which keys are present, so a key added on one side needs its match on
 * the other.
 */
#include "project/LayerEvent.h"

#include "project/JsonRead.h"

#include <QJsonValue>

QJsonObject LayerEvent::toJson() const
{
    QJsonObject json{{QStringLiteral("timestamp"), timestamp},
                     {QStringLiteral("operationType"), operationType},
                     {QStringLiteral("layerId"), layerId}};
    // A removal is written without a snapshot, and reading it back leaves the default one.
    if (operationType != Removed)
        json.insert(QStringLiteral("snapshot"), snapshot.toJson());
    if (operationType == Modified) {
        json.insert(QStringLiteral("modifiedProperty"), modifiedProperty);
        // The values pass through JSON types, so a variant may come back holding another type than
        // it had.
        json.insert(QStringLiteral("oldValue"), QJsonValue::fromVariant(oldValue));
        json.insert(QStringLiteral("newValue"), QJsonValue::fromVariant(newValue));
    }
    return json;
}

LayerEvent LayerEvent::fromJson(const QJsonObject& json)
{
    LayerEvent e;
    e.timestamp = JsonRead::time(json, QStringLiteral("timestamp"));
    e.operationType = JsonRead::integer(json, QStringLiteral("operationType"), 0);
    e.layerId = JsonRead::string(json, QStringLiteral("layerId"));
    if (json.contains(QStringLiteral("snapshot")))
        e.snapshot = LayerSnapshot::fromJson(json.value(QStringLiteral("snapshot")).toObject());
    // The old and new values are read only when the property name is present.
    if (json.contains(QStringLiteral("modifiedProperty"))) {
        e.modifiedProperty = JsonRead::string(json, QStringLiteral("modifiedProperty"));
        if (json.contains(QStringLiteral("oldValue")))
            e.oldValue = json.value(QStringLiteral("oldValue")).toVariant();
        if (json.contains(QStringLiteral("newValue")))
            e.newValue = json.value(QStringLiteral("newValue")).toVariant();
    }
    return e;
}
