/*
 * Builds the settings path by plain joining: each added part brings its own leading slash, so
 * "/home/u/.config" becomes "/home/u/.config/Pendral/Korvanta/KorvantaSettings.ini", while a root
 * already ending in "Korvanta" gets just the file name.
 */
#include "SettingsLocation.h"

#include <QStandardPaths>

QString SettingsLocation::configurationRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
}

QString SettingsLocation::brandFolder()
{
    return QStringLiteral("/Pendral/Korvanta");
}

QString SettingsLocation::folder()
{
    const QString config = configurationRoot();
    if (config.endsWith(QLatin1String("Korvanta")))
        return config;
    return config + brandFolder();
}

QString SettingsLocation::settingsFile()
{
    return folder() + settingsFileName();
}

QString SettingsLocation::settingsFileName()
{
    return QStringLiteral("/KorvantaSettings.ini");
}
