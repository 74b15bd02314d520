/*
 * Turns report texts into short values without reading anything itself, so callers supply the
 * text. A value that is not found comes back as an empty string or list. memTotalBytes() yields a
 * byte count as text, which is the form ramText() takes. The patterns are static and so are built
 * once, on first use.
 */
#include "services/DeviceReport.h"

#include <QRegularExpression>

QString DeviceReport::chipName(const QString& hardwareReport)
{
    // The colon right after "Chip" keeps "Chipset Model:" lines from matching.
    static const QRegularExpression chip(QStringLiteral("Chip:\\s*(.+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = chip.match(hardwareReport);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

QStringList DeviceReport::chipsetModels(const QString& displaysReport)
{
    static const QRegularExpression model(QStringLiteral("Chipset Model:\\s*(.+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList models;
    for (auto it = model.globalMatch(displaysReport); it.hasNext();) {
        const QString name = it.next().captured(1).trimmed();
        // When only spaces follow the colon at the end of the report, the pattern still captures
        // one, which trims to nothing.
        if (!name.isEmpty())
            models.append(name);
    }
    return models;
}

bool DeviceReport::reportsBattery(const QString& powerReport)
{
    return powerReport.contains(QLatin1String("Battery Information"), Qt::CaseInsensitive)
        && !powerReport.contains(QLatin1String("No battery"), Qt::CaseInsensitive);
}

QString DeviceReport::ramText(const QString& byteCount)
{
    bool ok = false;
    const qulonglong bytes = byteCount.trimmed().toULongLong(&ok);
    if (!ok)
        return {};
    // The divisor is 1024 cubed: "17179869184" gives "16.0 GB".
    return QString::number(double(bytes) / 1073741824.0, 'f', 1) + QStringLiteral(" GB");
}

QString DeviceReport::cpuModel(const QString& cpuinfo)
{
    static const QRegularExpression name(QStringLiteral("^model name\\s*:\\s*(.+)$"),
                                         QRegularExpression::MultilineOption);
    // Processors repeat this line in the file; the first one is taken.
    const QRegularExpressionMatch match = name.match(cpuinfo);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

QString DeviceReport::memTotalBytes(const QString& meminfo)
{
    static const QRegularExpression total(QStringLiteral("^MemTotal:\\s*(\\d+)\\s*kB"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = total.match(meminfo);
    // The kB here count 1024 bytes: 16384000 kB become "16777216000", which ramText() shows as
    // "15.6 GB".
    return match.hasMatch() ? QString::number(match.captured(1).toULongLong() * 1024) : QString();
}

QString DeviceReport::placement(const QString& description, const QStringList& innerWords)
{
    // Only the description is lowered, so the words must be lower case already or they never
    // match.
    const QString lower = description.toLower();
    for (const QString& word : innerWords) {
        if (lower.contains(word))
            return QStringLiteral("Inner");
    }
    return QStringLiteral("External");
}

QStringList DeviceReport::microphoneInnerWords()
{
    return {QStringLiteral("internal"), QStringLiteral("built-in"), QStringLiteral("realtek"),
            QStringLiteral("内置")};
}

QStringList DeviceReport::cameraInnerWords()
{
    // The order does not matter, since any hit gives the same answer. "ir" alone would also match
    // inside words such as "mirror".
    return {QStringLiteral("integrated"), QStringLiteral("built-in"), QStringLiteral("internal"),
            QStringLiteral("内置"), QStringLiteral("ir camera")};
}
