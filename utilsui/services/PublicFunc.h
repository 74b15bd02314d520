#pragma once

#include "services/KorvantaQmlEnum.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>
#include <QVariant>

// Static helpers of the interface library: where the configuration and bundle files lie,
// single INI values, the user id, the language tables and small text helpers.
class PublicFunc
{
public:
    using SettingsFileType = KorvantaQmlEnum::SettingsFileType;
    using LanguageType = KorvantaQmlEnum::LanguageType;

    PublicFunc() = delete;

    // Files and values.
    static QString getConfigFilePath(SettingsFileType type);
    static QVariant getConfigValue(const QString& file, const QString& group, const QString& key,
                                   const QVariant& defaultValue);
    static void setConfigValue(const QString& file, const QString& group, const QString& key,
                               const QVariant& value);
    static QVariant getRegisterValue(QString key);
    static bool setRegisterValue(QString key, QString value);
    // Reads one value without QSettings' quoting and escapes.
    static QString readIniValue(const QString& file, const QString& section, const QString& key);
    static QString getUserId();
    static QString getUUID();
    static QString getInstallOemId();

    // Languages.
    static QString currentInstallLanguage();
    static LanguageType getInstallLangType();
    static LanguageType getLanguageType(QString name);
    static LanguageType getLanguageTypeFromCode(const QString& code);
    static QString getLanguageString(LanguageType type);
    static QString getLanguageCode(LanguageType type);
    static QString getLocalLanguageName(const QString& code);
    static QMap<QString, QString>& getLangMap();

    // Text helpers.
    static QString formatSizeStr(qint64 bytes, int decimals);
    static QString formatDuration(int seconds, bool withHours);
    static QString getTimeNameString();
    static QString imageToBase64(const QImage& image);
    static QString charToImageBase64(char* bytes, int length);
    static bool charToImage(char* bytes, int length, QImage& image);
    static QByteArray fromBase64(const QByteArray& bytes, int rounds);
    static QByteArray toBase64(const QByteArray& bytes, int rounds);
    static QString getMd5Hash(QString text);
    // Copy at most size - 1 characters and a terminating 0; a size of 0 writes nothing.
    static void WCharBufferWrite(const QString& text, wchar_t* buffer, unsigned long size);
    static void Utf16BufferWrite(const QString& text, char16_t* buffer, unsigned long size);

    // Forgets the once-per-process migration and the cached user id (tests only).
    static void resetCachesForTesting();
};
