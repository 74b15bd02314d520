#include "sources/BuiltinBackgrounds.h"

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
    names.sort(Qt::CaseSensitive);
    return names;
}

QString builtinBackgroundImagePath(const QString& fileName)
{
    return QStringLiteral("qrc:/korvanta_core/src/resources/background/") + fileName;
}
