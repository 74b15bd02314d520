/*
 * Declares the settings object that QML binds to through properties and C++ uses through getters
 * and setters. The named choices live in members, so most getters just return one, while the
 * folder getters may also create the folder. Private tables of Field rows describe the stored
 * choices, and the helper templates use a row to load, store or re-read its member. Free-form keys
 * go through the invokable methods instead, into one of the two files or into memory.
 */
#pragma once

#include "services/KorvantaQmlEnum.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

class QFileSystemWatcher;
class QSettings;
class QTranslator;

// The process-wide settings store over the INI file that the recorder and the editor share.
// Each process watches the file and re-reads it, so a change made by the other process
// arrives here as an ordinary change signal.
class OkuSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString outputDir READ outputDir WRITE setOutputDir NOTIFY outputDirChanged)
    Q_PROPERTY(QString exportedDir READ exportedDir WRITE setExportedDir NOTIFY exportedDirChanged)
    Q_PROPERTY(QString aiModelDir READ aiModelDir WRITE setAiModelDir NOTIFY aiModelDirChanged)
    Q_PROPERTY(bool hideDesktopIcons READ hideDesktopIcons WRITE setHideDesktopIcons NOTIFY hideDesktopIconsChanged)
    Q_PROPERTY(bool hideTaskbar READ hideTaskbar WRITE setHideTaskbar NOTIFY hideTaskbarChanged)
    Q_PROPERTY(bool autoZoomEffects READ autoZoomEffects WRITE setAutoZoomEffects NOTIFY autoZoomEffectsChanged)
    // Where the program's own windows are recorded and no room is left outside the recorded
    // area: the user was told once that the bar would be in the video, and chose to hide it.
    Q_PROPERTY(bool barInVideoNoticeShown READ barInVideoNoticeShown WRITE setBarInVideoNoticeShown
                   NOTIFY barInVideoNoticeShownChanged)
    Q_PROPERTY(bool hideBarInVideo READ hideBarInVideo WRITE setHideBarInVideo NOTIFY hideBarInVideoChanged)
    Q_PROPERTY(int recordingQuality READ recordingQuality WRITE setRecordingQuality NOTIFY recordingQualityChanged)
    Q_PROPERTY(int recordingCountdown READ recordingCountdown WRITE setRecordingCountdown NOTIFY recordingCountdownChanged)
    Q_PROPERTY(int exportFormat READ exportFormat WRITE setExportFormat NOTIFY exportFormatChanged)
    Q_PROPERTY(int exportResolution READ exportResolution WRITE setExportResolution NOTIFY exportResolutionChanged)
    Q_PROPERTY(int exportFrameRate READ exportFrameRate WRITE setExportFrameRate NOTIFY exportFrameRateChanged)
    Q_PROPERTY(int exportQuality READ exportQuality WRITE setExportQuality NOTIFY exportQualityChanged)
    Q_PROPERTY(QString currentInstallLanguage READ currentInstallLanguage CONSTANT)
    Q_PROPERTY(QString currentLanguageCode READ currentLanguageCode WRITE setCurrentLanguageCode NOTIFY currentLanguageCodeChanged)
    Q_PROPERTY(QString currentLanguageName READ currentLanguageName NOTIFY currentLanguageCodeChanged)
    Q_PROPERTY(QString oemVersion READ oemVersion CONSTANT)
    Q_PROPERTY(QString userId READ userId CONSTANT)
    Q_PROPERTY(bool ysoDebug READ ysoDebug WRITE setYsoDebug NOTIFY ysoDebugChanged)

public:
    // Opens the files, loads the members and starts watching. Each object has its own members and
    // watcher, so code that wants the shared state goes through instance().
    explicit OkuSettings(QObject* parent = nullptr);
    ~OkuSettings() override;

    static OkuSettings* instance();

    // This getter and the next two folder getters try to create a missing folder, so calling them
    // can touch the disk.
    QString outputDir() const;
    // The folder setters take the string by non-const reference and write back the path that takes
    // effect, so C++ callers have to pass a variable, not a temporary.
    void setOutputDir(QString& path);
    QString exportedDir() const;
    void setExportedDir(QString& path);
    QString aiModelDir() const;
    void setAiModelDir(QString& path);

    bool hideDesktopIcons() const { return m_hideDesktopIcons; }
    void setHideDesktopIcons(bool on);
    bool hideTaskbar() const { return m_hideTaskbar; }
    void setHideTaskbar(bool on);
    bool autoZoomEffects() const { return m_autoZoomEffects; }
    void setAutoZoomEffects(bool on);
    bool barInVideoNoticeShown() const { return m_barInVideoNoticeShown; }
    void setBarInVideoNoticeShown(bool on);
    bool hideBarInVideo() const { return m_hideBarInVideo; }
    void setHideBarInVideo(bool on);
    int recordingQuality() const { return m_recordingQuality; }
    void setRecordingQuality(int value);
    int recordingCountdown() const { return m_recordingCountdown; }
    void setRecordingCountdown(int value);
    int exportFormat() const { return m_exportFormat; }
    void setExportFormat(int value);
    int exportResolution() const { return m_exportResolution; }
    void setExportResolution(int value);
    int exportFrameRate() const { return m_exportFrameRate; }
    void setExportFrameRate(int value);
    int exportQuality() const { return m_exportQuality; }
    void setExportQuality(int value);

    QString currentInstallLanguage() const;
    QString currentLanguageCode() const { return m_currentLanguageCode; }
    // Compares codes without regard to case; a real change is saved, loads the translation and
    // then emits the signal.
    void setCurrentLanguageCode(const QString& code);
    // The name follows from the code, which is why its property shares the signal of
    // currentLanguageCode.
    QString currentLanguageName() const;
    QString oemVersion() const;
    QString userId() const;
    bool ysoDebug() const { return m_ysoDebug; }
    void setYsoDebug(bool on);

    // Three parallel sets of methods for free keys: these for the shared settings, the Oku ones
    // for the file that also holds the language code, and the temp ones for memory. None of the
    // setters emits a change signal itself.
    Q_INVOKABLE void setValue(const QString& key, const QVariant& value);
    Q_INVOKABLE QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    // With neither a stored value nor a default, the empty variant converts to false; the other
    // two bool getters work the same way.
    Q_INVOKABLE bool valueBool(const QString& key, const QVariant& defaultValue = QVariant()) const;
    Q_INVOKABLE void setOkuValue(const QString& key, const QVariant& value);
    Q_INVOKABLE QVariant okuValue(const QString& key, const QVariant& defaultValue = QVariant()) const;
    Q_INVOKABLE bool okuValueBool(const QString& key, const QVariant& defaultValue = QVariant()) const;
    Q_INVOKABLE void setTempValue(const QString& key, const QVariant& value);
    Q_INVOKABLE QVariant tempValue(const QString& key, const QVariant& defaultValue = QVariant()) const;
    Q_INVOKABLE bool tempValueBool(const QString& key, const QVariant& defaultValue = QVariant()) const;
    Q_INVOKABLE QString getWebLinkByChildFiled(const QString& field, const QString& defaltValue) const;
    Q_INVOKABLE QString buildNumber() const;

    // The folder that the output folder falls back to; computed afresh on each call.
    static QString defaultRecordDir();
    // Works on the text alone: it does not check whether the folder exists and does not create it.
    static QString normalizeOutputDir(const QString& path);

signals:
    void outputDirChanged();
    void exportedDirChanged();
    void aiModelDirChanged();
    void hideDesktopIconsChanged();
    void hideTaskbarChanged();
    void autoZoomEffectsChanged();
    void barInVideoNoticeShownChanged();
    void hideBarInVideoChanged();
    void recordingQualityChanged();
    void recordingCountdownChanged();
    void exportFormatChanged();
    void exportResolutionChanged();
    void exportFrameRateChanged();
    void exportQualityChanged();
    // Emitted after the translator has been exchanged, whether the change came from the setter or
    // from the file.
    void currentLanguageCodeChanged();
    void ysoDebugChanged();
    void settingsOptionChanged(int setType);

private:
    // One stored choice. The pointers to member and signal let a single template serve all the
    // choices of a type, instead of separate code for each key.
    template<typename T>
    struct Field {
        // In "group/key" form; the part before the slash becomes the section of the INI file.
        const char* key;
        T defaultValue;
        T OkuSettings::*member;
        // Signals are ordinary member functions in Qt, so one can be kept as a pointer and emitted
        // through it.
        void (OkuSettings::*changed)();
    };
    // Rows are addressed by position in the setters, so their order is part of the contract
    // between table and setters.
    static const Field<bool> kBoolFields[5];
    static const Field<int> kIntFields[6];
    static const Field<QString> kFolderFields[3];
    static QString folderDefault(const Field<QString>& field, const QString& recordDir);

    void initSettings();
    void initOkuLanguage();
    // Slot for both kinds of watcher notification; re-reads everything, because a notification
    // does not say which key changed.
    void onSettingsFileChanged();
    void watchFiles();
    // These templates are defined in the source file, so they can be used from there but not from
    // another one.
    template<typename T>
    void store(const Field<T>& field, const T& value);
    // Sets, writes and announces a value.
    template<typename T>
    void assign(const Field<T>& field, const T& value);
    // Updates a member from the file and emits on a difference, without writing.
    template<typename T>
    void reread(const Field<T>& field, const QVariant& defaultValue);
    void ensureFolder(const QString& path, const char* failureText) const;
    // Writes a key through to its file; the first failure is logged.
    void write(QSettings* settings, const QString& key, const QVariant& value);

    // Both settings handles and the watcher are children of this object and are deleted with it.
    QSettings* m_settings = nullptr;
    QSettings* m_languageSettings = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    QString m_outputDir;
    QString m_exportedDir;
    QString m_aiModelDir;
    // The initial values below repeat the defaults in the tables, and the constructor overwrites
    // them from the file. Keep the two in step when a default changes.
    bool m_hideDesktopIcons = false;
    bool m_hideTaskbar = false;
    bool m_autoZoomEffects = true;
    bool m_barInVideoNoticeShown = false;
    bool m_hideBarInVideo = false;
    int m_recordingQuality = 1;
    int m_recordingCountdown = 2;
    int m_exportFormat = 0;
    int m_exportResolution = 1;
    int m_exportFrameRate = 0;
    int m_exportQuality = 1;
    QMap<QString, QVariant> m_tempValues;
    // Kept in the case in which it was stored or set, so comparisons have to ignore case.
    QString m_currentLanguageCode;
    // Has no parent and is deleted by hand. Null while the current language has no translation
    // file.
    QTranslator* m_translator = nullptr;
    QHash<KorvantaQmlEnum::LanguageType, QString> m_translationFiles;
    // Mutable because the const getter fills it on first use; empty means not read yet.
    mutable QString m_buildNumber;
    bool m_ysoDebug = false;
    // Shared by both files: after the first failed write, later failures are not logged.
    bool m_writeFailureLogged = false;
};
