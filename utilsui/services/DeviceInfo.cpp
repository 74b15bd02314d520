/*
 * Builds the maps that describe the machine in usage events. device() formats what MachineFacts
 * read, while the other maps number their entries from 1. Microphones and cameras sit in an inner
 * map, each as a pair of name and DeviceReport::placement() word. A source given to
 * setMicrophoneNames() must be set before microphones() runs to take effect there.
 */
#include "services/DeviceInfo.h"

#include "services/DeviceReport.h"
#include "services/MachineFacts.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QScreen>
#include <QSysInfo>

#include <cmath>
#include <utility>

namespace {
// Returned by reference so that the setter can assign to it; an empty function means the default
// source.
std::function<QStringList()>& microphoneNames()
{
    static std::function<QStringList()> names;
    return names;
}
} // namespace

QVariantMap DeviceInfo::device(const QString& root)
{
    const MachineFacts facts = MachineFacts::read(root);
    // The battery alone decides between laptop and desktop, and several GPUs are joined into one
    // text. The OS name comes from the running system, whatever the root.
    return {
        {QStringLiteral("Computer"), facts.battery ? QStringLiteral("Laptop") : QStringLiteral("Desktop")},
        {QStringLiteral("GPU"), facts.gpus.join(QStringLiteral("; "))},
        {QStringLiteral("CPU"), facts.cpu},
        {QStringLiteral("RAM"), DeviceReport::ramText(facts.memoryBytes)},
        {QStringLiteral("MainBoard"), facts.board},
        {QStringLiteral("Manufacturer"), facts.manufacturer},
        {QStringLiteral("Model"), facts.model},
        {QStringLiteral("Family"), facts.family},
        {QStringLiteral("SKU"), facts.sku},
        {QStringLiteral("OS"), QSysInfo::prettyProductName()},
    };
}

QVariantMap DeviceInfo::screens()
{
    const QList<QScreen*> all = QGuiApplication::screens();
    QVariantMap map{{QStringLiteral("Num"), QString::number(all.size())}};
    int index = 1;
    for (const QScreen* screen : all) {
        // size() is in device-independent pixels: 1536x864 at a ratio of 1.25 is reported as
        // 1920x1080.
        const qreal ratio = screen->devicePixelRatio();
        const long width = std::lround(screen->size().width() * ratio);
        const long height = std::lround(screen->size().height() * ratio);
        map.insert(QStringLiteral("Screen%1").arg(index++), QStringLiteral("%1x%2").arg(width).arg(height));
    }
    return map;
}

QVariantMap DeviceInfo::microphones()
{
    QStringList names;
    // A source that returns an empty list is still believed; Qt Multimedia is not asked then.
    if (microphoneNames()) {
        names = microphoneNames()();
    } else {
        for (const QAudioDevice& device : QMediaDevices::audioInputs())
            names << device.description();
    }
    QVariantMap inner;
    int index = 1;
    for (const QString& name : std::as_const(names)) {
        // "Built-in Audio" as the first name gives "Mic1" with that name and "Inner".
        inner.insert(QStringLiteral("Mic%1").arg(index++),
                     QStringList{name, DeviceReport::placement(name, DeviceReport::microphoneInnerWords())});
    }
    return {{QStringLiteral("Micinfo"), inner}};
}

void DeviceInfo::setMicrophoneNames(std::function<QStringList()> names)
{
    microphoneNames() = std::move(names);
}

QVariantMap DeviceInfo::cameras()
{
    QVariantMap inner;
    int index = 1;
    for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
        inner.insert(QStringLiteral("Camera%1").arg(index++),
                     QStringList{device.description(),
                                 DeviceReport::placement(device.description(), DeviceReport::cameraInnerWords())});
    }
    // The outer key is present even without a camera, with an empty map.
    return {{QStringLiteral("Camerainfo"), inner}};
}
