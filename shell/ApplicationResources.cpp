/*
 * Finds the resources folder beside the application's own folder and loads fonts and images from
 * it, logging failures without stopping the program.
 */
#include "ApplicationResources.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QResource>

QString resourcesFolderPath()
{
    // Callers append file names directly, so the trailing slash must stay.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/");
}

void initFont()
{
    const QString iconFont = resourcesFolderPath() + QStringLiteral("iconfont.ttf");
    if (QFileInfo::exists(iconFont))
        qDebug() << "add icon font:" << QFontDatabase::addApplicationFont(iconFont);
    else
        qDebug() << "icon font not exist!";

    const QDir fonts(resourcesFolderPath() + QStringLiteral("OkuFonts/"));
    // A missing folder yields an empty list, so the loop is skipped.
    for (const QString& name : fonts.entryList({QStringLiteral("*.ttf")})) {
        if (QFontDatabase::addApplicationFont(fonts.filePath(name)) == -1)
            qDebug() << "Font loaded failed." << name;
    }
}

void initResource()
{
    const QString file = resourcesFolderPath() + QStringLiteral("KorvantaImageRes.rcc");
    // A missing file is passed over silently; only a failed registration is logged.
    if (QFileInfo::exists(file) && !QResource::registerResource(file))
        qDebug() << "registerResource Error" << file;
}
