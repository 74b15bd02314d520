/*
 * Loads, saves and announces the user's choices for recording, export, folders and language, and
 * installs the matching translation. Three tables tie a key to its default, member and change
 * signal; start-up, the setters and the re-read work through them. A setter updates the member
 * first, then writes the file, then emits the signal. A change made by another process arrives
 * through the file watcher, whose slot syncs both handles and emits signals for the values that
 * differ from the members. The process's own writes can wake the watcher too, but by then the
 * members already match.
 */
#include "services/OkuSettings.h"

#include "DefaultFolderLocation.h"
#include "services/PublicFunc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSettings>
#include <QTranslator>
#include <QUrl>
#include <QtDebug>

// Keys and defaults of the stored choices; the re-read walks them in this order.
const OkuSettings::Field<bool> OkuSettings::kBoolFields[5] = {
    {"Record/hideDesktopIcons", false, &OkuSettings::m_hideDesktopIcons, &OkuSettings::hideDesktopIconsChanged},
    {"Record/hideTaskbar", false, &OkuSettings::m_hideTaskbar, &OkuSettings::hideTaskbarChanged},
    {"Record/autoZoomEffects", true, &OkuSettings::m_autoZoomEffects, &OkuSettings::autoZoomEffectsChanged},
    {"Record/barInVideoNoticeShown", false, &OkuSettings::m_barInVideoNoticeShown,
     &OkuSettings::barInVideoNoticeShownChanged},
    {"Record/hideBarInVideo", false, &OkuSettings::m_hideBarInVideo, &OkuSettings::hideBarInVideoChanged},
};
// The setters pick their row by index, as kIntFields[2] for exportFormat, so a row inserted in the
// middle would send the later setters to the wrong key. Add new rows at the end and raise the
// array size here and in the header.
const OkuSettings::Field<int> OkuSettings::kIntFields[6] = {
    {"Record/recordingQuality", 1, &OkuSettings::m_recordingQuality, &OkuSettings::recordingQualityChanged},
    {"Record/recordingCountdown", 2, &OkuSettings::m_recordingCountdown, &OkuSettings::recordingCountdownChanged},
    {"Export/exportFormat", 0, &OkuSettings::m_exportFormat, &OkuSettings::exportFormatChanged},
    {"Export/exportResolution", 1, &OkuSettings::m_exportResolution, &OkuSettings::exportResolutionChanged},
    {"Export/exportFrameRate", 0, &OkuSettings::m_exportFrameRate, &OkuSettings::exportFrameRateChanged},
    {"Export/exportQuality", 1, &OkuSettings::m_exportQuality, &OkuSettings::exportQualityChanged},
};
// The default of a folder is the default record folder plus this suffix.
const OkuSettings::Field<QString> OkuSettings::kFolderFields[3] = {
    {"Record/outputDir", QString(), &OkuSettings::m_outputDir, &OkuSettings::outputDirChanged},
    {"Record/exportedDir", QStringLiteral("/Exported"), &OkuSettings::m_exportedDir, &OkuSettings::exportedDirChanged},
    {"Record/aiModelDir", QStringLiteral("/AIModels"), &OkuSettings::m_aiModelDir, &OkuSettings::aiModelDirChanged},
};

// The order of steps matters: m_translationFiles must be filled before initSettings, which looks
// up the translation file in it, and the watcher must exist before watchFiles uses it.
OkuSettings::OkuSettings(QObject* parent)
    : QObject(parent)
{
    m_settings = new QSettings(PublicFunc::getConfigFilePath(KorvantaQmlEnum::ESettingsFileSettings),
                               QSettings::IniFormat, this);
    // Resolving this path may first move a settings file from the program's folder into the
    // configuration folder. Both handles then name the same file; they differ when that move fails
    // and the old path stays in use.
    m_languageSettings =
        new QSettings(PublicFunc::getConfigFilePath(KorvantaQmlEnum::ESettingsFileOkuSettings),
                      QSettings::IniFormat, this);

    // Covers each type that getLanguageTypeFromCode can return. A language added there needs a row
    // here as well, or its file name comes out empty.
    m_translationFiles = {
        {KorvantaQmlEnum::ELanguageChineseSimp, QStringLiteral("zh_CN.qm")},
        {KorvantaQmlEnum::ELanguageChineseTrad, QStringLiteral("zh_TW.qm")},
        {KorvantaQmlEnum::ELanguageFrench, QStringLiteral("fr_FR.qm")},
        {KorvantaQmlEnum::ELanguageItalian, QStringLiteral("it_IT.qm")},
        {KorvantaQmlEnum::ELanguageJapanese, QStringLiteral("ja_JP.qm")},
        {KorvantaQmlEnum::ELanguageKorean, QStringLiteral("ko_KR.qm")},
        {KorvantaQmlEnum::ELanguagePortuguese, QStringLiteral("pt_PT.qm")},
        {KorvantaQmlEnum::ELanguageEnglish, QStringLiteral("en_US.qm")},
        {KorvantaQmlEnum::ELanguageSpanish, QStringLiteral("es_ES.qm")},
        {KorvantaQmlEnum::ELanguageGerman, QStringLiteral("de_DE.qm")},
        {KorvantaQmlEnum::ELanguageTurkish, QStringLiteral("tr_TR.qm")},
        {KorvantaQmlEnum::ELanguageArabic, QStringLiteral("ar_AR.qm")},
        {KorvantaQmlEnum::ELanguagePolish, QStringLiteral("pl_PL.qm")},
    };

    initSettings();

    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &OkuSettings::onSettingsFileChanged);
    // The folder too: the other process may create the file only later, and a replaced file
    // drops out of the file watch.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &OkuSettings::onSettingsFileChanged);
    // The two files can share one folder, hence the check against the folders already watched. A
    // folder that does not exist yet cannot be watched and is skipped.
    for (const QSettings* handle : {m_settings, m_languageSettings}) {
        const QString folder = QFileInfo(handle->fileName()).absolutePath();
        if (QFileInfo(folder).isDir() && !m_watcher->directories().contains(folder))
            m_watcher->addPath(folder);
    }
    watchFiles();
}

OkuSettings::~OkuSettings()
{
    qDebug() << "OkuSettings::~OkuSettings";
    // The application keeps a plain pointer to an installed translator, so it is withdrawn before
    // the object is deleted.
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator);
    delete m_translator;
}

OkuSettings* OkuSettings::instance()
{
    // Built on the first call, which has to come after the QCoreApplication exists: the
    // constructor asks for the program's folder and installs a translator.
    static OkuSettings settings;
    return &settings;
}

QString OkuSettings::defaultRecordDir()
{
    return DefaultFolderLocation::choose();
}

// With a record folder of "/media/Videos", the suffix "/Exported" gives "/media/Videos/Exported";
// the empty suffix of the output folder gives the record folder itself.
QString OkuSettings::folderDefault(const Field<QString>& field, const QString& recordDir)
{
    return recordDir + field.defaultValue;
}

// Fills the members directly, with no signal and no write, so a default that is used here does not
// end up in the file.
void OkuSettings::initSettings()
{
    const QString recordDir = defaultRecordDir();
    for (const Field<QString>& field : kFolderFields)
        this->*field.member = m_settings->value(QLatin1String(field.key), folderDefault(field, recordDir)).toString();
    for (const Field<bool>& field : kBoolFields)
        this->*field.member = m_settings->value(QLatin1String(field.key), field.defaultValue).toBool();
    for (const Field<int>& field : kIntFields)
        this->*field.member = m_settings->value(QLatin1String(field.key), field.defaultValue).toInt();

    m_currentLanguageCode = m_languageSettings->value(QStringLiteral("currentLanguageCode")).toString();
    // With no stored code, the install language decides: "French" becomes the French type and then
    // "fr", while an empty or unknown name ends as "en". The result is not written back, so a
    // later change of the install language still counts at the next start.
    if (m_currentLanguageCode.isEmpty()) {
        m_currentLanguageCode = PublicFunc::getLanguageCode(
            PublicFunc::getLanguageType(PublicFunc::currentInstallLanguage()));
    }
    initOkuLanguage();
}

// Replaces the installed translator with the one for m_currentLanguageCode. The old one goes
// first, so if the new file is missing, no translator is left and the texts appear as written in
// the source.
void OkuSettings::initOkuLanguage()
{
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
        m_translator = nullptr;
    }
    const auto type = PublicFunc::getLanguageTypeFromCode(m_currentLanguageCode);
    // The resources path already ends in a slash, so "fr" leads to "multiple/fr_FR.qm" below it.
    const QString path = QDir::toNativeSeparators(
        PublicFunc::getConfigFilePath(KorvantaQmlEnum::ESettingsFileResources)
        + QStringLiteral("multiple/") + m_translationFiles.value(type));
    if (!QFileInfo::exists(path))
        return;
    const QFileInfo info(path);
    m_translator = new QTranslator;
    // A file that exists but cannot be loaded is logged, and the translator is still kept, so the
    // next language change removes it in the usual way.
    if (!m_translator->load(info.fileName(), info.absolutePath()))
        qDebug() << QStringLiteral("Load qm file [ %1 ] is failed").arg(info.fileName());
    if (m_translator->isEmpty())
        qDebug() << QStringLiteral("Load qm file [ %1 ] is empty").arg(info.fileName());
    QCoreApplication::installTranslator(m_translator);
}

// Adds the files that exist and are not watched yet, so it can be called again after every
// notification. A file that is still missing is picked up later, when the folder watch reports its
// creation.
void OkuSettings::watchFiles()
{
    for (const QSettings* handle : {m_settings, m_languageSettings}) {
        const QString file = handle->fileName();
        if (!m_watcher->files().contains(file) && QFileInfo::exists(file))
            m_watcher->addPath(file);
    }
}

// Setting the present value again neither touches the file nor emits, which also stops two-way
// bindings from looping.
template<typename T>
void OkuSettings::store(const Field<T>& field, const T& value)
{
    if (this->*field.member != value)
        assign(field, value);
}

template<typename T>
void OkuSettings::assign(const Field<T>& field, const T& value)
{
    // The member changes before the write, so that the re-read caused by this very write finds no
    // difference and stays silent.
    this->*field.member = value;
    write(m_settings, QLatin1String(field.key), value);
    emit(this->*field.changed)();
}

// Takes over a value from the file without writing it back. A key that has vanished from the file
// returns to its default, and that too is announced if it changes the member.
template<typename T>
void OkuSettings::reread(const Field<T>& field, const QVariant& defaultValue)
{
    // An INI file yields text, so the variant is converted to the member's type before the
    // comparison; otherwise "2" would have to be compared with the number 2.
    const T value = m_settings->value(QLatin1String(field.key), defaultValue).template value<T>();
    if (this->*field.member == value)
        return;
    this->*field.member = value;
    emit(this->*field.changed)();
}

// Runs for the file watch and the folder watch alike, so one save may call it several times and an
// unrelated file in the folder may call it too. Comparing before emitting keeps those extra calls
// quiet.
void OkuSettings::onSettingsFileChanged()
{
    if (!m_settings)
        return;
    // QSettings answers from memory; sync brings in what another process has written, and must
    // come before any value is read below.
    m_settings->sync();
    m_languageSettings->sync();
    watchFiles();

    const QString code = m_languageSettings->value(QStringLiteral("currentLanguageCode")).toString();
    // An empty code means that none is stored, and the current language is kept rather than reset.
    // A change of case alone, "zh-CN" to "zh-cn", does not reload the translation.
    if (!code.isEmpty() && code.compare(m_currentLanguageCode, Qt::CaseInsensitive) != 0) {
        m_currentLanguageCode = code;
        initOkuLanguage();
        emit currentLanguageCodeChanged();
    }
    for (const Field<bool>& field : kBoolFields)
        reread(field, field.defaultValue);
    for (const Field<int>& field : kIntFields)
        reread(field, field.defaultValue);
    // Computed afresh, so a folder with no stored value follows a default record folder that has
    // changed since start-up.
    const QString recordDir = defaultRecordDir();
    for (const Field<QString>& field : kFolderFields)
        reread(field, folderDefault(field, recordDir));
}

// Turns what a user or a file dialog may supply into a plain path. Text with no file scheme comes
// back merely trimmed, and an empty text stays empty, which setOutputDir takes as a request for
// the default.
QString OkuSettings::normalizeOutputDir(const QString& path)
{
    QString text = path.trimmed();
    if (text.isEmpty())
        return text;
    // Restores a lost leading slash: "Users/Shared/Clips" becomes "/Users/Shared/Clips".
    if (QDir::isRelativePath(text) && text.startsWith(QLatin1String("Users/")))
        text.prepend(QLatin1Char('/'));
    const QLatin1String scheme("file://");
    if (!text.startsWith(scheme, Qt::CaseInsensitive))
        return text;
    const QUrl url(text, QUrl::TolerantMode);
    if (url.isValid() && !url.toLocalFile().isEmpty())
        return url.toLocalFile();
    QString urlPath = url.path();
    while (urlPath.startsWith(QLatin1Char('/')))
        urlPath.remove(0, 1);
    if (url.isValid() && !url.host().isEmpty())
        return QStringLiteral("//%1/%2").arg(url.host(), urlPath);
    // Last resort for text that QUrl cannot make sense of. Up to three leading slashes are dropped
    // and two put in front, so a remainder of "nas/clips", "/nas/clips" or "//nas/clips" ends as
    // "//nas/clips".
    QString rest = text.mid(scheme.size());
    if (rest.startsWith(QLatin1String("//")))
        rest.remove(0, 2);
    if (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return QStringLiteral("//") + rest;
}

// Creates a missing folder with its parents. A failure is logged and not returned, so the getters
// hand out the path either way.
void OkuSettings::ensureFolder(const QString& path, const char* failureText) const
{
    if (path.isEmpty() || QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path))
        qWarning() << failureText << path;
}

// Reading the property may create the folder. The member keeps the text as stored, since a value
// loaded from the file is not normalised until it is read here.
QString OkuSettings::outputDir() const
{
    const QString normalized = normalizeOutputDir(m_outputDir);
    if (!normalized.isEmpty() && !QFileInfo(normalized).isDir() && !QDir().mkpath(normalized)) {
        qWarning() << "Error: create output dir failed:" << m_outputDir << "effectivePath:"
                   << normalized;
    }
    if (normalized != m_outputDir)
        qDebug() << "[OkuSettings] outputDir 路径规范化:" << m_outputDir << "->" << normalized;
    return normalized;
}

QString OkuSettings::exportedDir() const
{
    ensureFolder(m_exportedDir, "Error: create exported dir failed:");
    return m_exportedDir;
}

QString OkuSettings::aiModelDir() const
{
    ensureFolder(m_aiModelDir, "Error: create AI model dir failed:");
    return m_aiModelDir;
}

// The caller's string is overwritten with the folder that takes effect: the normalised path, or
// the default record folder when the given text is empty.
void OkuSettings::setOutputDir(QString& path)
{
    const QString normalized = normalizeOutputDir(path);
    if (normalized == m_outputDir)
        return;
    path = normalized.isEmpty() ? defaultRecordDir() : normalized;
    assign(kFolderFields[0], QString(path));
}

// Unlike the output folder, the path is stored exactly as given; an empty one is replaced by the
// default, also in the caller's string.
void OkuSettings::setExportedDir(QString& path)
{
    if (path == m_exportedDir)
        return;
    if (path.isEmpty())
        path = folderDefault(kFolderFields[1], defaultRecordDir());
    assign(kFolderFields[1], QString(path));
}

void OkuSettings::setAiModelDir(QString& path)
{
    if (path == m_aiModelDir)
        return;
    if (path.isEmpty())
        path = folderDefault(kFolderFields[2], defaultRecordDir());
    assign(kFolderFields[2], QString(path));
}

// These setters share store, which skips unchanged values; the index must match the row's place in
// its table. Numbers are stored without a range check.
void OkuSettings::setHideDesktopIcons(bool on) { store(kBoolFields[0], on); }
void OkuSettings::setHideTaskbar(bool on) { store(kBoolFields[1], on); }
void OkuSettings::setAutoZoomEffects(bool on) { store(kBoolFields[2], on); }
void OkuSettings::setBarInVideoNoticeShown(bool on) { store(kBoolFields[3], on); }
void OkuSettings::setHideBarInVideo(bool on) { store(kBoolFields[4], on); }
void OkuSettings::setRecordingQuality(int value) { store(kIntFields[0], value); }
void OkuSettings::setRecordingCountdown(int value) { store(kIntFields[1], value); }
void OkuSettings::setExportFormat(int value) { store(kIntFields[2], value); }
void OkuSettings::setExportResolution(int value) { store(kIntFields[3], value); }
void OkuSettings::setExportFrameRate(int value) { store(kIntFields[4], value); }
void OkuSettings::setExportQuality(int value) { store(kIntFields[5], value); }

QString OkuSettings::currentInstallLanguage() const
{
    return PublicFunc::currentInstallLanguage();
}

void OkuSettings::setCurrentLanguageCode(const QString& code)
{
    // Codes name the same language whatever their case.
    if (code.compare(m_currentLanguageCode, Qt::CaseInsensitive) == 0)
        return;
    m_currentLanguageCode = code;
    write(m_languageSettings, QStringLiteral("currentLanguageCode"), code);
    // The new translator is in place before the signal goes out, so that whoever reacts to it
    // fetches texts in the new language.
    initOkuLanguage();
    emit currentLanguageCodeChanged();
}

QString OkuSettings::currentLanguageName() const
{
    return PublicFunc::getLanguageString(PublicFunc::getLanguageTypeFromCode(m_currentLanguageCode));
}

QString OkuSettings::oemVersion() const
{
    return PublicFunc::getInstallOemId();
}

QString OkuSettings::userId() const
{
    return PublicFunc::getUserId();
}

// Kept in memory for this process and not written to a file, so it is off again after a restart.
void OkuSettings::setYsoDebug(bool on)
{
    if (on == m_ysoDebug)
        return;
    m_ysoDebug = on;
    emit ysoDebugChanged();
}

// Writes without comparing or emitting. If the key belongs to one of the tables, its member
// catches up when the watcher triggers a re-read.
void OkuSettings::setValue(const QString& key, const QVariant& value)
{
    write(m_settings, key, value);
}

void OkuSettings::write(QSettings* settings, const QString& key, const QVariant& value)
{
    settings->setValue(key, value);
    // Written at once, so that the other program sees it and a failure is known.
    settings->sync();
    // Logged once per object for both files together, so a read-only folder does not fill the log
    // with a line for every change.
    if (settings->status() != QSettings::NoError && !m_writeFailureLogged) {
        m_writeFailureLogged = true;
        qWarning().noquote() << "[Settings] cannot write" << settings->fileName() << "status" << settings->status();
    }
}

QVariant OkuSettings::value(const QString& key, const QVariant& defaultValue) const
{
    return m_settings->value(key, defaultValue);
}

bool OkuSettings::valueBool(const QString& key, const QVariant& defaultValue) const
{
    return value(key, defaultValue).toBool();
}

void OkuSettings::setOkuValue(const QString& key, const QVariant& value)
{
    write(m_languageSettings, key, value);
}

QVariant OkuSettings::okuValue(const QString& key, const QVariant& defaultValue) const
{
    return m_languageSettings->value(key, defaultValue);
}

bool OkuSettings::okuValueBool(const QString& key, const QVariant& defaultValue) const
{
    return okuValue(key, defaultValue).toBool();
}

// Held in memory for this process, so the other program does not see it and it is gone after exit.
void OkuSettings::setTempValue(const QString& key, const QVariant& value)
{
    m_tempValues.insert(key, value);
}

QVariant OkuSettings::tempValue(const QString& key, const QVariant& defaultValue) const
{
    return m_tempValues.value(key, defaultValue);
}

bool OkuSettings::tempValueBool(const QString& key, const QVariant& defaultValue) const
{
    return tempValue(key, defaultValue).toBool();
}

QString OkuSettings::getWebLinkByChildFiled(const QString& field, const QString& defaltValue) const
{
    const QString file = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()
                                                  + QStringLiteral("/../Resources/Common/Korvanta.ini"));
    // The group name ends in the install language as stored, so for "French" and a field "Help"
    // the key looked up is "Windows_Free_French/Help". A missing entry gives the caller's default.
    const QString group = QStringLiteral("%1_%2_%3").arg(QStringLiteral("Windows"), QStringLiteral("Free"),
                                                         PublicFunc::currentInstallLanguage());
    const QSettings bundle(file, QSettings::IniFormat);
    return bundle.value(QStringLiteral("%1/%2").arg(group, field), defaltValue).toString();
}

QString OkuSettings::buildNumber() const
{
    // Read from the file once and then kept. An empty result is not remembered, so the file is
    // opened again at the next call.
    if (m_buildNumber.isEmpty()) {
        const QSettings bundle(PublicFunc::getConfigFilePath(KorvantaQmlEnum::ESettingsFileKorvanta),
                               QSettings::IniFormat);
        m_buildNumber = bundle.value(QStringLiteral("Build/date")).toString();
    }
    return m_buildNumber;
}
