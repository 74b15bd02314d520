#include "services/DeviceInfo.h"

#include "services/DeviceReport.h"
#include "services/MachineFacts.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>

#include <cmath>
#include <utility>

namespace {
std::function<QStringList()>& microphoneNames()
{
    static std::function<QStringList()> names;
    return names;
}

std::function<QStringList()>& cameraNames()
{
    static std::function<QStringList()> names;
    return names;
}

// "<key>1", "<key>2", ... each with the name and whether it is built in.
QVariantMap placedNames(const std::function<QStringList()>& names, const QString& key, const QStringList& innerWords)
{
    QVariantMap inner;
    int index = 1;
    for (const QString& name : names ? names() : QStringList())
        inner.insert(key + QString::number(index++), QStringList{name, DeviceReport::placement(name, innerWords)});
    return inner;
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
    return {{QStringLiteral("Micinfo"),
             placedNames(microphoneNames(), QStringLiteral("Mic"), DeviceReport::microphoneInnerWords())}};
}

QVariantMap DeviceInfo::cameras()
{
    return {{QStringLiteral("Camerainfo"),
             placedNames(cameraNames(), QStringLiteral("Camera"), DeviceReport::cameraInnerWords())}};
}

void DeviceInfo::setMicrophoneNames(std::function<QStringList()> names)
{
    microphoneNames() = std::move(names);
}

void DeviceInfo::setCameraNames(std::function<QStringList()> names)
{
    cameraNames() = std::move(names);
}
