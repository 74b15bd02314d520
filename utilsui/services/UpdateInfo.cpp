/*
 * Reads an update-information file into one structure, whichever of two formats it has, and
 * compares version numbers. fromFile looks at the text and hands over to the matching reader.
 * Neither reader reports errors: missing values become defaults, so an empty version is the
 * caller's sign of a failed read.
 */
#include "services/UpdateInfo.h"

#include "services/PropertyList.h"

#include <QFile>
#include <QMap>
#include <QSettings>
#include <QVersionNumber>

#include <algorithm>

UpdateInfo UpdateInfo::fromFile(const QString& path, const QString& languageName,
                                const QString& oemId, const QString& downloadPage)
{
    QFile file(path);
    const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    file.close();
    if (text.contains(QLatin1String("<plist")))
        return fromPropertyList(text, downloadPage);
    return fromIni(path, languageName, oemId, downloadPage);
}

UpdateInfo UpdateInfo::fromIni(const QString& path, const QString& languageName,
                               const QString& oemId, const QString& downloadPage)
{
    const QSettings ini(path, QSettings::IniFormat);
    UpdateInfo info;
    info.version = ini.value(QStringLiteral("product/version")).toString();
    info.important = ini.value(QStringLiteral("product/important"), true).toBool();
    // Language and OEM id are joined without a separator: "English" and "X7" look up
    // "linkurl_EnglishX7". The download page stands in when the key is absent.
    info.url = ini.value(QStringLiteral("product/linkurl_%1%2").arg(languageName, oemId), downloadPage).toString();
    info.content = ini.value(QStringLiteral("describe/") + languageName).toString();
    return info;
}

UpdateInfo UpdateInfo::fromPropertyList(const QString& text, const QString& downloadPage)
{
    const QMap<QString, QString> values = PropertyList::readValues(text);

    UpdateInfo info;
    info.version = values.value(QStringLiteral("Version")).trimmed();
    if (info.version.isEmpty())
        info.version = values.value(QStringLiteral("VersionCheck")).trimmed();
    QList<QPair<int, QString>> lines;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        bool number = false;
        const int index = it.key().toInt(&number);
        const QString line = it.value().trimmed();
        // Only entries with a whole number as key are description lines; "Version" and other named
        // keys drop out here.
        if (number && !line.isEmpty())
            lines.append({index, line});
    }
    // The map orders keys as text, "1", "10", "2"; sorting by number restores 1, 2, 10. Equal
    // numbers such as "01" and "1" keep the map's order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList content;
    for (const auto& line : lines)
        content.append(line.second);
    info.content = content.join(QLatin1Char('\n'));
    info.url = downloadPage;
    info.important = true;
    return info;
}

bool UpdateInfo::isNewer(const QString& offered, const QString& running)
{
    const QString trimmed = offered.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QVersionNumber offeredNumber = QVersionNumber::fromString(trimmed);
    if (offeredNumber.isNull())
        return false;
    // Segments compare as numbers, so 2.10.0 is newer than 2.9.5, which a text comparison would
    // deny.
    return QVersionNumber::compare(offeredNumber, QVersionNumber::fromString(running)) > 0;
}
