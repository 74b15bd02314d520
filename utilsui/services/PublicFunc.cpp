/*
 * Supplies the helpers that the settings and the interface build on: where the configuration files
 * lie, reading and writing single INI values, the user id, language names and codes, and small
 * conversions for text, sizes and images. Most of them rest on getConfigFilePath, which is more
 * than a lookup: it may copy an old configuration folder, move a settings file or create a folder
 * before it returns. The first lookup therefore has to happen once the application object exists.
 * Language lookups share one table, and the state kept between calls is the migration flag, the
 * user id and the language maps.
 */
#include "services/PublicFunc.h"

#include "SettingsLocation.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QTextStream>
#include <QUuid>
#include <QtDebug>

#include <algorithm>

namespace {
// Set on the first path lookup, so a failing migration is not repeated. GUI thread only.
bool g_migrationDone = false;
// Filled by getUserId on its first call; empty means not looked up yet.
QString g_userIdCache;

const QString kOldBrandFolder = QStringLiteral("/Tollvane/Korvanta");
// Appended directly to a folder path, so it has to begin with a slash.
const QString kSettingsFileName = SettingsLocation::settingsFileName();

// Copies the configuration folder of the maker's earlier brand once, when the new one is missing.
void migrateOldBrandFolder(const QString& configRoot)
{
    const QString target = configRoot + SettingsLocation::brandFolder();
    const QString source = configRoot + kOldBrandFolder;
    // An existing new folder wins, even an empty one, so settings made under it are not mixed with
    // old ones.
    if (QFileInfo(target).isDir() || !QFileInfo(source).isDir())
        return;
    int copied = 0;
    const QDir sourceDir(source);
    // Hidden and system files are included, and subfolders are walked, so the whole tree is taken
    // over. The source stays where it is.
    QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path below the source is kept: "themes/dark.ini" in the old folder lands as
        // "themes/dark.ini" in the new one, with its folder created first.
        const QString destination = target + QLatin1Char('/') + sourceDir.relativeFilePath(file);
        QDir().mkpath(QFileInfo(destination).absolutePath());
        // A file that cannot be copied is left out of the count and the rest still go on.
        if (QFile::copy(file, destination))
            ++copied;
    }
    qWarning() << "[Config] 旧品牌配置目录已迁移到新目录，文件数:" << copied << source << "->"
               << target;
}

// Gives the configuration folder and runs the one-time migration beforehand. This has to come
// before a caller creates the folder, because the migration does nothing once its target exists.
QString configBaseFolder()
{
    const QString folder = SettingsLocation::folder();
    // The migration fills the brand folder below the configuration root, so it is skipped when the
    // root itself is the folder in use.
    if (folder != SettingsLocation::configurationRoot() && !g_migrationDone) {
        g_migrationDone = true;
        migrateOldBrandFolder(SettingsLocation::configurationRoot());
    }
    return folder;
}

// The settings file once kept beside the program moves into the configuration folder.
QString movedLegacySettingsFile(const QString& base)
{
    QDir().mkpath(base);
    const QString target = base + kSettingsFileName;
    const QString legacy = QCoreApplication::applicationDirPath() + kSettingsFileName;
    // A file already in the new place is preferred, and the old one is then left untouched.
    if (QFile::exists(target) || !QFile::exists(legacy))
        return target;
    // The old file is removed after the copy has succeeded, so there is at no moment no copy at
    // all.
    if (QFile::copy(legacy, target)) {
        QFile::remove(legacy);
        return target;
    }
    // The old path is returned, so the settings stay readable, and the next lookup tries the move
    // again.
    qWarning() << "[Config] 迁移配置文件失败，保留原路径" << legacy;
    return legacy;
}

// Returns the path whether or not the folder could be created; callers do not learn of a failure
// here.
QString makeFolder(const QString& path)
{
    if (!QFileInfo(path).isDir())
        QDir().mkpath(path);
    return path;
}

struct LanguageRow {
    KorvantaQmlEnum::LanguageType type;
    const char* name;
    const char* code;
};

// The one source for names and codes. The names are also the values expected for the install
// language, so changing one here changes what getLanguageType recognises.
const LanguageRow kLanguages[] = {
    {KorvantaQmlEnum::ELanguageEnglish, "English", "en"},
    {KorvantaQmlEnum::ELanguageFrench, "French", "fr"},
    {KorvantaQmlEnum::ELanguageGerman, "German", "de"},
    {KorvantaQmlEnum::ELanguageItalian, "Italian", "it"},
    {KorvantaQmlEnum::ELanguageKorean, "Korean", "ko"},
    {KorvantaQmlEnum::ELanguagePortuguese, "Portuguese", "pt"},
    {KorvantaQmlEnum::ELanguageJapanese, "Japanese", "ja"},
    {KorvantaQmlEnum::ELanguageChineseTrad, "ChineseTrad", "zh-tw"},
    {KorvantaQmlEnum::ELanguageChineseSimp, "ChineseSimp", "zh-cn"},
    {KorvantaQmlEnum::ELanguageSpanish, "Spanish", "es"},
    {KorvantaQmlEnum::ELanguageTurkish, "Turkish", "tr"},
    {KorvantaQmlEnum::ELanguageArabic, "Arabic", "ar"},
    {KorvantaQmlEnum::ELanguagePolish, "Polish", "pl"},
};

// Built from the table on the first call and constant afterwards; a type with no row, such as
// ELanguageChineseSimpCN, gives an empty string on lookup.
const QMap<int, QString>& languageNames()
{
    static const QMap<int, QString> names = [] {
        QMap<int, QString> map;
        for (const LanguageRow& row : kLanguages)
            map.insert(row.type, QString::fromLatin1(row.name));
        return map;
    }();
    return names;
}

const QMap<int, QString>& languageCodes()
{
    static const QMap<int, QString> codes = [] {
        QMap<int, QString> map;
        for (const LanguageRow& row : kLanguages)
            map.insert(row.type, QString::fromLatin1(row.code));
        return map;
    }();
    return codes;
}
} // namespace

// Some types give a file and others a folder. Files are not created here, but the folders for
// ESettingsFileUnknown and ESettingsFileResources are.
QString PublicFunc::getConfigFilePath(SettingsFileType type)
{
    const QString base = configBaseFolder();
    const QString appDir = QCoreApplication::applicationDirPath();
    switch (type) {
    case KorvantaQmlEnum::ESettingsFileUnknown:
        return makeFolder(base);
    case KorvantaQmlEnum::ESettingsFileSetup:
        return base + QStringLiteral("/KorvantaSetup.ini");
    case KorvantaQmlEnum::ESettingsFileSettings:
        return base + kSettingsFileName;
    case KorvantaQmlEnum::ESettingsFileOkuSettings:
        // Names the same file as ESettingsFileSettings, except when an old file beside the program
        // could not be moved; then that old path is returned.
        return movedLegacySettingsFile(base);
    case KorvantaQmlEnum::ESettingsFileLocalAppdata:
        return base;
    case KorvantaQmlEnum::ESettingsFileDownloadConfig:
        return appDir + QStringLiteral("/download.ini");
    case KorvantaQmlEnum::ESettingsFileKorvanta:
        return appDir + QStringLiteral("/../Resources/Common/Korvanta.ini");
    case KorvantaQmlEnum::ESettingsFileResources:
        // Ends in a slash, and callers append to it without adding one.
        return makeFolder(appDir + QStringLiteral("/../Resources/"));
    }
    // Reached by a number that is not one of the listed types, such as one cast from an int.
    return base + QStringLiteral("/KorvantaSettingsOther.ini");
}

// Opens the file anew for each call, so "Build" and "oem" read the key "Build/oem" as it stands at
// that moment. A missing file or key gives the default.
QVariant PublicFunc::getConfigValue(const QString& file, const QString& group, const QString& key,
                                    const QVariant& defaultValue)
{
    const QSettings settings(file, QSettings::IniFormat);
    return settings.value(QStringLiteral("%1/%2").arg(group, key), defaultValue);
}

// The value reaches the disk when the local QSettings object is destroyed at the end of the
// function.
void PublicFunc::setConfigValue(const QString& file, const QString& group, const QString& key,
                                const QVariant& value)
{
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(QStringLiteral("%1/%2").arg(group, key), value);
}

// Looks in the "Software" group of the setup INI file. Converting to text means that a missing key
// gives an empty string rather than an invalid variant.
QVariant PublicFunc::getRegisterValue(QString key)
{
    return getConfigValue(getConfigFilePath(KorvantaQmlEnum::ESettingsFileSetup),
                          QStringLiteral("Software"), key, QVariant())
        .toString();
}

bool PublicFunc::setRegisterValue(QString key, QString value)
{
    setConfigValue(getConfigFilePath(KorvantaQmlEnum::ESettingsFileSetup),
                   QStringLiteral("Software"), key, value);
    return true;
}

// Reads the file line by line instead of through QSettings, so the value comes back as raw text
// with no unescaping and no splitting at commas. Section and key ignore case, and the first match
// wins. An unreadable file, a missing section and a missing key all give an empty string.
QString PublicFunc::readIniValue(const QString& file, const QString& section, const QString& key)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QTextStream stream(&in);
    // Lets a byte order mark at the start select UTF-16 or UTF-32.
    stream.setAutoDetectUnicode(true);
    const QString text = stream.readAll();
    in.close();

    const QString header = QStringLiteral("[%1]").arg(section);
    bool inSection = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of files with Windows line ends.
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // The whole line has to be the header, so each new bracket line also ends the section
            // before it.
            inSection = line.compare(header, Qt::CaseInsensitive) == 0;
            continue;
        }
        // The first equals sign divides key and value: "path=a=b" gives "a=b". A line without one,
        // or with nothing in front of it, is skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inSection || equals <= 0)
            continue;
        if (line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

// The id is made once, stored, and then reused by later runs; within a run it comes from the
// cache.
QString PublicFunc::getUserId()
{
    if (!g_userIdCache.isEmpty())
        return g_userIdCache;
    QSettings settings(getConfigFilePath(KorvantaQmlEnum::ESettingsFileSettings),
                       QSettings::IniFormat);
    const QString key = QStringLiteral("User/Uid");
    QString id = settings.value(key).toString().trimmed();
    // The word "UNKNOWN", in any case, counts as no id and is replaced.
    if (id.isEmpty() || id.compare(QLatin1String("UNKNOWN"), Qt::CaseInsensitive) == 0) {
        id = getUUID();
        settings.setValue(key, id);
        // Written at once, so that a process starting later finds this id instead of making its
        // own.
        settings.sync();
    }
    g_userIdCache = id;
    return id;
}

// The Id128 form is 32 hexadecimal digits without braces or dashes.
QString PublicFunc::getUUID()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString PublicFunc::getInstallOemId()
{
    return getConfigValue(getConfigFilePath(KorvantaQmlEnum::ESettingsFileKorvanta),
                          QStringLiteral("Build"), QStringLiteral("oem"), QVariant())
        .toString();
}

// Gives the language name, such as "French", and not a code; empty when none is stored.
QString PublicFunc::currentInstallLanguage()
{
    return getRegisterValue(QStringLiteral("Language")).toString();
}

PublicFunc::LanguageType PublicFunc::getInstallLangType()
{
    return getLanguageType(currentInstallLanguage());
}

PublicFunc::LanguageType PublicFunc::getLanguageType(QString name)
{
    // No stored install language arrives here as an empty name.
    if (name.isEmpty())
        name = QStringLiteral("English");
    // Exact names, case-sensitive; anything else is English.
    for (const LanguageRow& row : kLanguages) {
        if (name == QLatin1String(row.name))
            return row.type;
    }
    return KorvantaQmlEnum::ELanguageEnglish;
}

PublicFunc::LanguageType PublicFunc::getLanguageTypeFromCode(const QString& code)
{
    struct Prefix {
        const char* prefix;
        LanguageType type;
    };
    // Order matters: the Chinese forms come before any two-letter prefix.
    static const Prefix prefixes[] = {
        {"zh-cn", KorvantaQmlEnum::ELanguageChineseSimp}, {"zh_cn", KorvantaQmlEnum::ELanguageChineseSimp},
        {"zh-tw", KorvantaQmlEnum::ELanguageChineseTrad}, {"zh_tw", KorvantaQmlEnum::ELanguageChineseTrad},
        {"fr", KorvantaQmlEnum::ELanguageFrench},         {"it", KorvantaQmlEnum::ELanguageItalian},
        {"ja", KorvantaQmlEnum::ELanguageJapanese},       {"ko", KorvantaQmlEnum::ELanguageKorean},
        {"kr", KorvantaQmlEnum::ELanguageKorean},         {"pt", KorvantaQmlEnum::ELanguagePortuguese},
        {"es", KorvantaQmlEnum::ELanguageSpanish},        {"de", KorvantaQmlEnum::ELanguageGerman},
        {"tr", KorvantaQmlEnum::ELanguageTurkish},        {"ar", KorvantaQmlEnum::ELanguageArabic},
        {"pl", KorvantaQmlEnum::ELanguagePolish},
    };
    // Matching by prefix on the lower-case code makes the region optional: "fr", "fr_FR" and
    // "FR-ca" are all French, while a code with no row, such as "sv", gives English.
    const QString lower = code.toLower();
    for (const Prefix& p : prefixes) {
        if (lower.startsWith(QLatin1String(p.prefix)))
            return p.type;
    }
    return KorvantaQmlEnum::ELanguageEnglish;
}

QString PublicFunc::getLanguageString(LanguageType type)
{
    return languageNames().value(type);
}

// Gives the short form from the table, such as "zh-tw", which getLanguageTypeFromCode maps back to
// the same type.
QString PublicFunc::getLanguageCode(LanguageType type)
{
    return languageCodes().value(type);
}

QString PublicFunc::getLocalLanguageName(const QString& code)
{
    const QLocale locale(code.toLower());
    // QLocale falls back to the C locale for a code it does not know; the code itself is then
    // shown.
    if (locale.language() == QLocale::C)
        return code;
    // The native name may include the region, as in "American English", so plain English is
    // returned by hand.
    if (locale.language() == QLocale::English)
        return QStringLiteral("English");
    return locale.nativeLanguageName();
}

// Maps a lower-case language code to a lower-case English name. "zh-cn" and "zh-tw" both give
// "chinese", so a search by name cannot tell them apart.
QMap<QString, QString>& PublicFunc::getLangMap()
{
    static QMap<QString, QString> map;
    // The caller receives a reference to the map itself, so its changes persist for everyone; a
    // map that has been emptied is filled again at the next call.
    if (map.isEmpty()) {
        static const char* const rows[][2] = {
            {"af", "afrikaans"}, {"sq", "albanian"}, {"am", "amharic"}, {"ar", "arabic"},
            {"hy", "armenian"}, {"az", "azerbaijani"}, {"eu", "basque"}, {"be", "belarusian"},
            {"bn", "bengali"}, {"bs", "bosnian"}, {"bg", "bulgarian"}, {"ca", "catalan"},
            {"ceb", "cebuano"}, {"ny", "chichewa"}, {"zh-cn", "chinese"}, {"zh-tw", "chinese"},
            {"co", "corsican"}, {"hr", "croatian"}, {"cs", "czeck"}, {"da", "danish"},
            {"nl", "dutch"}, {"en", "english"}, {"eo", "esperanto"}, {"et", "estonian"},
            {"fil", "filipino"}, {"fi", "finnish"}, {"fr", "french"}, {"fy", "frisian"},
            {"gl", "galician"}, {"ka", "georgian"}, {"de", "german"}, {"el", "greek"},
            {"gu", "gujarati"}, {"ht", "haitian"}, {"ha", "hausa"}, {"haw", "hawaiian"},
            {"iw", "hebrew"}, {"hi", "hindi"}, {"hmn", "hmong"}, {"hu", "hungarian"},
            {"is", "icelandic"}, {"ig", "igbo"}, {"id", "indonesian"}, {"ga", "irish"},
            {"it", "italian"}, {"ja", "japanese"}, {"jv", "javanese"}, {"kn", "kannada"},
            {"kk", "kazakh"}, {"km", "khmer"}, {"ko", "korean"}, {"ku", "kurdish"},
            {"ky", "kyrgyz"}, {"lo", "lao"}, {"la", "latin"}, {"lv", "latvian"},
            {"lt", "lithuanian"}, {"lb", "luxembourgish"}, {"mk", "macedonian"}, {"mg", "malagasy"},
            {"ms", "malay"}, {"ml", "malayalam"}, {"mt", "maltese"}, {"mi", "maori"},
            {"mr", "marathi"}, {"mn", "mongolian"}, {"my", "myanmar"}, {"ne", "nepali"},
            {"no", "norwegian"}, {"ps", "pashto"}, {"fa", "persian"}, {"pl", "polish"},
            {"pt", "portuguese"}, {"pa", "punjabi"}, {"ro", "romanian"}, {"ru", "russian"},
            {"sm", "samoan"}, {"gd", "scottish"}, {"sr", "serbian"}, {"st", "sesotho"},
            {"sn", "shona"}, {"sd", "sindhi"}, {"si", "sinhala"}, {"sk", "slovak"},
            {"sl", "slovenian"}, {"so", "somali"}, {"es", "spanish"}, {"su", "sundanese"},
            {"sw", "swahili"}, {"sv", "swedish"}, {"tg", "tajik"}, {"ta", "tamil"},
            {"te", "telugu"}, {"th", "thai"}, {"tr", "turkish"}, {"uk", "ukrainian"},
            {"ur", "urdu"}, {"uz", "uzbek"}, {"vi", "vietnamese"}, {"cy", "welsh"},
            {"xh", "xhosa"}, {"yi", "yiddish"}, {"yo", "yoruba"}, {"zu", "zulu"},
        };
        for (const auto& row : rows)
            map.insert(QString::fromLatin1(row[0]), QString::fromLatin1(row[1]));
    }
    return map;
}

QString PublicFunc::formatSizeStr(qint64 bytes, int decimals)
{
    if (bytes < 1024)
        return QStringLiteral("%1 Bytes").arg(bytes);
    static const char* const units[] = {"Bytes", "KB", "MB", "GB", "TB", "PB"};
    int divisions = 0;
    // Stops while the number is still at least 1024, leaving the last division for the fraction
    // below. The limit of four keeps the unit index at 5, "PB", or less.
    while (bytes >= 1048576 && divisions < 4) {
        bytes /= 1024;
        ++divisions;
    }
    // Splitting off the remainder keeps the fraction: 1572864 bytes are divided once to 1536,
    // which gives 1 + 512/1024 = 1.5 and the unit "MB".
    const double shown = double(bytes / 1024) + double(bytes % 1024) / 1024.0;
    return QStringLiteral("%1 %2").arg(QString::number(shown, 'f', decimals),
                                       QLatin1String(units[divisions + 1]));
}

// 3725 seconds give "01:02:05" with hours and "02:05" without, since the minutes are taken within
// the hour.
QString PublicFunc::formatDuration(int seconds, bool withHours)
{
    if (withHours)
        return QString::asprintf("%02d:%02d:%02d", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
    return QString::asprintf("%02d:%02d", (seconds % 3600) / 60, seconds % 60);
}

// Uses the C locale, so the digits stay ASCII in any interface language. The name is 15 characters
// long in local time, and two calls within one second give the same one.
QString PublicFunc::getTimeNameString()
{
    return QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyyMMdd_hhmmss"));
}

// Gives a data URI that an image element can take directly as its source. An image that cannot be
// encoded leaves just the prefix.
QString PublicFunc::imageToBase64(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// Re-encodes the picture as PNG whatever format the bytes had; bytes that cannot be decoded give
// an empty string instead of a bare prefix.
QString PublicFunc::charToImageBase64(char* bytes, int length)
{
    QImage image;
    return charToImage(bytes, length, image) ? imageToBase64(image) : QString();
}

// The format is detected from the data. On failure the result is false and the image is null.
bool PublicFunc::charToImage(char* bytes, int length, QImage& image)
{
    return image.loadFromData(reinterpret_cast<const uchar*>(bytes), length);
}

// Undoes toBase64 with the same number of rounds; zero or fewer rounds return the bytes unchanged.
QByteArray PublicFunc::fromBase64(const QByteArray& bytes, int rounds)
{
    QByteArray result = bytes;
    for (int i = 0; i < rounds; ++i)
        result = QByteArray::fromBase64(result);
    return result;
}

// Each round encodes the previous result and makes it about a third longer: 3 bytes become 4
// characters, and after a second round 8.
QByteArray PublicFunc::toBase64(const QByteArray& bytes, int rounds)
{
    QByteArray result = bytes;
    for (int i = 0; i < rounds; ++i)
        result = result.toBase64();
    return result;
}

// Hashes the UTF-8 form and returns 32 lower-case hexadecimal digits.
QString PublicFunc::getMd5Hash(QString text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

namespace {
// The two overloads let the template below treat UCS-4 numbers and QChar units alike.
char32_t codeUnit(uint c) { return c; }
char32_t codeUnit(QChar c) { return c.unicode(); }

template<typename Char, typename Units>
void writeTerminated(const Units& units, Char* buffer, unsigned long size)
{
    // The zero check is also needed because the size is unsigned: size - 1 would wrap to a huge
    // count.
    if (!buffer || size == 0)
        return;
    // The size counts elements including the final zero, so a buffer of 5 takes 4 units of a
    // longer text and then the zero. Anything beyond that is cut off without notice.
    const unsigned long count = std::min<unsigned long>(size - 1, static_cast<unsigned long>(units.size()));
    for (unsigned long i = 0; i < count; ++i)
        buffer[i] = Char(codeUnit(units[i]));
    buffer[count] = 0;
}
} // namespace

// Writes one element per code point, the form used where wchar_t has 32 bits.
void PublicFunc::WCharBufferWrite(const QString& text, wchar_t* buffer, unsigned long size)
{
    writeTerminated(text.toUcs4(), buffer, size);
}

// Writes UTF-16 units, so a character outside the basic plane takes two elements of the buffer.
void PublicFunc::Utf16BufferWrite(const QString& text, char16_t* buffer, unsigned long size)
{
    writeTerminated(text, buffer, size);
}

// After this the next path lookup may migrate again and the next getUserId reads the file. The
// language maps are left alone.
void PublicFunc::resetCachesForTesting()
{
    g_migrationDone = false;
    g_userIdCache.clear();
}
