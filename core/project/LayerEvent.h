#pragma once

#include "project/LayerSnapshot.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>

// A change made to a canvas layer while recording.
struct LayerEvent {
    enum OperationType { Added = 0, Removed = 1, Modified = 2 };

    qint64 timestamp = 0; // ms of recording time, pauses excluded
    int operationType = Added;
    QString layerId;
    LayerSnapshot snapshot; // the layer after the change (added, modified)
    QString modifiedProperty;
    QVariant oldValue;
    QVariant newValue;

    QJsonObject toJson() const;
    static LayerEvent fromJson(const QJsonObject& json);
};

Q_DECLARE_METATYPE(LayerEvent)
