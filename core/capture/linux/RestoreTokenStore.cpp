/*
 * Keeps the tokens as entries of one group in the shared INI file. Every read and write opens its
 * own QSettings on that file while holding one mutex, so threads of this process take turns.
 * Writers sync at once and log a failure rather than report it to the caller.
 */
#include "capture/linux/RestoreTokenStore.h"

#include "SettingsLocation.h"

#include <QDebug>
#include <QSettings>

#include <mutex>

namespace {
const QString kGroup = QStringLiteral("ScreenCastRestoreTokens");

std::mutex& storeMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Keys of the group: a screen name may hold characters that INI keys escape, which QSettings
// does both ways.
QString settingsKey(const QString& key)
{
    return kGroup + QLatin1Char('/') + key;
}

void logFailure(const QSettings& settings)
{
    if (settings.status() != QSettings::NoError)
        qWarning() << "[Screen][Wayland] 保存屏幕共享恢复令牌失败:" << settings.fileName() << settings.status();
}
}

// The prefix keeps a screen called "window" apart from windowKey(); a screen "DP/1" gets the key
// "display-DP_1".
QString RestoreTokenStore::displayKey(const QString& screenName)
{
    // Slashes would open groups of their own.
    return QStringLiteral("display-") + QString(screenName).replace(QLatin1Char('/'), QLatin1Char('_'));
}

QString RestoreTokenStore::windowKey()
{
    return QStringLiteral("window");
}

QString RestoreTokenStore::token(const QString& key)
{
    std::lock_guard lock(storeMutex());
    const QSettings settings(SettingsLocation::settingsFile(), QSettings::IniFormat);
    return settings.value(settingsKey(key)).toString();
}

void RestoreTokenStore::store(const QString& key, const QString& token)
{
    if (token.isEmpty()) {
        // Must run before the lock below: forget() takes the same mutex, which is not recursive.
        forget(key);
        return;
    }
    std::lock_guard lock(storeMutex());
    QSettings settings(SettingsLocation::settingsFile(), QSettings::IniFormat);
    settings.setValue(settingsKey(key), token);
    // status() tells of a failed write only once the write was tried, so sync comes before
    // logFailure().
    settings.sync();
    logFailure(settings);
}

void RestoreTokenStore::forget(const QString& key)
{
    std::lock_guard lock(storeMutex());
    QSettings settings(SettingsLocation::settingsFile(), QSettings::IniFormat);
    // With no such entry the file is not written at all.
    if (!settings.contains(settingsKey(key)))
        return;
    settings.remove(settingsKey(key));
    settings.sync();
    logFailure(settings);
}

bool RestoreTokenStore::hasAny()
{
    std::lock_guard lock(storeMutex());
    QSettings settings(SettingsLocation::settingsFile(), QSettings::IniFormat);
    settings.beginGroup(kGroup);
    // childKeys() lists only direct entries of the group, so a key with a slash in it would not
    // count here.
    return !settings.childKeys().isEmpty();
}
