/*
 * Gathers hardware facts by reading small text files under /proc and /sys. Every path is prefixed
 * with root, so a folder with the same layout can be read in place of the live system. A file that
 * cannot be opened reads as empty text, so one missing source does not stop the rest.
 */
#include "services/linux/SystemFacts.h"

#include "services/DeviceReport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// Including "=" in the match keeps a key from matching a longer one that begins the same way. The
// first matching line wins, and a missing key gives an empty string.
QString ueventValue(const QString& uevent, const QString& key)
{
    for (const QString& line : uevent.split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1).trimmed();
    }
    return {};
}
} // namespace

MachineFacts SystemFacts::read(const QString& root)
{
    const QString dmi = root + QStringLiteral("/sys/class/dmi/id/");
    MachineFacts facts;
    facts.model = readText(dmi + QStringLiteral("product_name"));
    facts.family = readText(dmi + QStringLiteral("product_family"));
    facts.board = readText(dmi + QStringLiteral("board_name"));
    facts.manufacturer = readText(dmi + QStringLiteral("sys_vendor"));
    facts.sku = readText(dmi + QStringLiteral("product_sku"));
    facts.memoryBytes = DeviceReport::memTotalBytes(readText(root + QStringLiteral("/proc/meminfo")));
    facts.cpu = DeviceReport::cpuModel(readText(root + QStringLiteral("/proc/cpuinfo")));

    static const QRegularExpression card(QStringLiteral("^card\\d+$"));
    const QDir drm(root + QStringLiteral("/sys/class/drm"));
    for (const QString& name : drm.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // The anchored pattern accepts card0 but not connector folders such as card0-HDMI-A-1,
        // which would otherwise be taken for further cards.
        if (!card.match(name).hasMatch())
            continue;
        const QString uevent = readText(drm.filePath(name + QStringLiteral("/device/uevent")));
        const QString driver = ueventValue(uevent, QStringLiteral("DRIVER"));
        const QString pciId = ueventValue(uevent, QStringLiteral("PCI_ID"));
        if (driver.isEmpty() && pciId.isEmpty())
            continue;
        // Driver "drv" with id "1234:5678" becomes "drv (1234:5678)"; without an id the driver
        // name stands alone.
        facts.gpus.append(pciId.isEmpty() ? driver : QStringLiteral("%1 (%2)").arg(driver, pciId));
    }

    const QDir supplies(root + QStringLiteral("/sys/class/power_supply"));
    for (const QString& name : supplies.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (readText(supplies.filePath(name + QStringLiteral("/type"))) == QLatin1String("Battery"))
            facts.battery = true;
    }
    return facts;
}
