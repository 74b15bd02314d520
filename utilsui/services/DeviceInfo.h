#pragma once

#include <QStringList>
#include <QVariantMap>

#include <functional>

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
    // Where microphones() and cameras() take the devices' names from; none by default. Not Qt
    // Multimedia's lists: its device monitor asks the sound server on the GUI thread, and one
    // that never answers would hold it for half a minute, again and again. The recorder names
    // its own lists, which are fetched on workers.
    static void setMicrophoneNames(std::function<QStringList()> names);
    static void setCameraNames(std::function<QStringList()> names);
};
