#pragma once

#include <QObject>

// The enumerations that both programs and the interface library share. Declared here, in the
// library that both programs link, so the shell and the library name the same type.
class KorvantaQmlEnum : public QObject
{
    Q_OBJECT
public:
    enum SettingsFileType {
        ESettingsFileUnknown = 0,
        ESettingsFileSetup = 1,
        ESettingsFileSettings = 2,
        ESettingsFileOkuSettings = 3,
        ESettingsFileLocalAppdata = 4,
        ESettingsFileDownloadConfig = 5,
        ESettingsFileKorvanta = 6,
        ESettingsFileResources = 7,
    };
    Q_ENUM(SettingsFileType)

    enum LanguageType {
        ELanguageEnglish = 0,
        ELanguageFrench = 1,
        ELanguageGerman = 2,
        ELanguageItalian = 3,
        ELanguageKorean = 4,
        ELanguagePortuguese = 5,
        ELanguageJapanese = 6,
        ELanguageChineseTrad = 7,
        ELanguageChineseSimp = 8,
        ELanguageSpanish = 9,
        ELanguageTurkish = 10,
        ELanguageArabic = 11,
        ELanguagePolish = 12,
        ELanguageChineseSimpCN = 13,
    };
    Q_ENUM(LanguageType)

    using QObject::QObject;
};
