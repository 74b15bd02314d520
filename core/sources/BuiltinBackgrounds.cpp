/*
 * Lists the compiled-in background pictures and converts between file name, image path and digest
 * id. An id cannot be reversed, so finding its picture means hashing the path of each listed file
 * until one matches.
 */
#include "sources/BuiltinBackgrounds.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

QStringList builtinBackgroundFileNames()
{
    QStringList names;
    QDirIterator it(QStringLiteral(":/korvanta_core/src/resources/background"),
                    {QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.jpeg")}, QDir::Files);
    while (it.hasNext())
        names.append(QFileInfo(it.next()).fileName());
    // Directory iteration promises no order, so the sort fixes it.
    names.sort(Qt::CaseSensitive);
    return names;
}

QString builtinBackgroundImagePath(const QString& fileName)
{
    return QStringLiteral("qrc:/korvanta_core/src/resources/background/") + fileName;
}

QString builtinBackgroundResourcePathOfId(const QString& id)
{
    if (id.isEmpty())
        return {};
    for (const QString& name : builtinBackgroundFileNames()) {
        const QString url = builtinBackgroundImagePath(name);
        // The digest covers the qrc: form, and its lower-case hex must match exactly.
        if (QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex()) == id)
            return url.mid(3); // "qrc:/..." -> ":/..."
    }
    return {};
}
