/*
 * Groups the four arguments of a send call into one value.
 */
#pragma once

#include <QString>
#include <QVariantMap>

// One usage event.
struct InfoEventData {
    QString window;
    QString activity;
    QVariantMap attributeMap;
    QString source;
};
