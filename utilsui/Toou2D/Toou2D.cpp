#include "Toou2D/Toou2D.h"

#include "Toou2D/TThemeManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlEngine>

namespace Toou2D {
void create(QQmlEngine* engine)
{
    TThemeManager::instance();
    if (!engine)
        return;
    // The module lies in Resources/qml beside bin/, as the other modules of the programs.
    const QString qmlDir = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/qml"));
    if (QDir(qmlDir).exists() && !engine->importPathList().contains(qmlDir))
        engine->addImportPath(qmlDir);
}
}
