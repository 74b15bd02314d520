#pragma once

#include <QMap>
#include <QString>

// Reads an XML property list as flat key → text pairs: the string and integer values under
// their keys, whatever the nesting; other kinds of value are skipped, and a broken document
// keeps what came before the fault.
namespace PropertyList {
QMap<QString, QString> readValues(const QString& text);
// An unreadable file gives no values.
QMap<QString, QString> readFile(const QString& path);
}
