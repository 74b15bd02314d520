/*
 * Streams through the XML once, holding the last key seen until a string or integer element
 * supplies its text.
 */
#include "services/PropertyList.h"

#include <QFile>
#include <QXmlStreamReader>

namespace PropertyList {

QMap<QString, QString> readValues(const QString& text)
{
    QMap<QString, QString> values;
    QString currentKey;
    QXmlStreamReader xml(text);
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("key")) {
            currentKey = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if ((name == QLatin1String("string") || name == QLatin1String("integer"))
                   && !currentKey.isEmpty()) {
            values.insert(currentKey, xml.readElementText(QXmlStreamReader::IncludeChildElements));
            // Clearing the key gives each key at most one value: of several strings in an array,
            // the first is kept under the array's key and the others are skipped.
            currentKey.clear();
        }
    }
    return values;
}

QMap<QString, QString> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readValues(QString::fromUtf8(file.readAll()));
}

}
