#pragma once

#include <QVariantMap>

// The machine described for the usage events: device, screens, microphones and cameras.
class DeviceInfo
{
public:
    DeviceInfo() = delete;

    // The device map from the facts under a root ("/" but in tests).
    static QVariantMap device(const QString& root = QStringLiteral("/"));
    static QVariantMap screens();
    static QVariantMap microphones();
    static QVariantMap cameras();
};
