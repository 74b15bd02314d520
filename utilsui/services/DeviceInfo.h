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
    // Where microphones() takes the microphones' names from; by default Qt Multimedia's list.
    // Qt connects to the sound server on the GUI thread until libpulse gives up (half a minute)
    // and, once that failed, tries again from the event loop every few seconds, so a server that
    // never answers would hold the GUI thread again and again: the recorder names its own list,
    // whose queries give up within seconds.
    static void setMicrophoneNames(std::function<QStringList()> names);
    static QVariantMap cameras();
};
