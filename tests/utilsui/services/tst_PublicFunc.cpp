/*
 * Checks the PublicFunc helpers: language tables, text and image conversions, bounded buffer
 * writers, configuration paths and values stored in INI files. Most tests walk a table of inputs
 * and expected results. The configuration tests work on real folders under the user's
 * configuration location and beside the test program, so they share state on disk as well as
 * PublicFunc's caches. They reset those caches where a fresh process is to be imitated, and remove
 * files that would change the outcome of other tests.
 */
#include "services/PublicFunc.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QCoreApplication>

#include "TestEnvironment.h"

#include <gtest/gtest.h>

using K = KorvantaQmlEnum;

namespace {
QString configRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
}

} // namespace

TEST(LanguageTables, CodesNamesAndTypes)
{
    struct CodeCase {
        const char* code;
        int type;
    };
    // Matching ignores case and looks at the start of the code: "fr-CA" and even "french" give 1.
    // Chinese needs its region directly after "zh", with a dash or an underscore, so "zh-CN-x"
    // gives 8 while "zh", "zh-HK" and "zh-Hant-TW" fall back to 0, which is English.
    const CodeCase codes[] = {
        {"ZH_CN", 8}, {"zh-cn", 8}, {"zh-CN-x", 8}, {"zh-TW", 7}, {"ZH_tw", 7}, {"zh-Hant-TW", 0},
        {"zh", 0}, {"zh-HK", 0}, {"pt-BR", 5}, {"KR", 4}, {"ko", 4}, {"fr-CA", 1}, {"de", 2},
        {"it", 3}, {"ja", 6}, {"es", 9}, {"tr", 10}, {"ar", 11}, {"pl", 12}, {"en", 0},
        {"", 0}, {"xx", 0}, {"french", 1},
    };
    for (const CodeCase& c : codes)
        EXPECT_EQ(PublicFunc::getLanguageTypeFromCode(QString::fromLatin1(c.code)), c.type) << c.code;

    struct NameCase {
        const char* name;
        int type;
    };
    // Unlike codes, names must match exactly: "French" gives 1, but "french" gives 0, as do empty
    // and unknown names.
    const NameCase names[] = {
        {"", 0}, {"ChineseSimp", 8}, {"ChineseTrad", 7}, {"French", 1}, {"french", 0},
        {"Polish", 12}, {"English", 0}, {"Klingon", 0},
    };
    for (const NameCase& c : names)
        EXPECT_EQ(PublicFunc::getLanguageType(QString::fromLatin1(c.name)), c.type) << c.name;

    // Position in both arrays is the numeric language type, so the entries must stay in the order
    // of the enum.
    const char* const wantNames[] = {"English", "French", "German", "Italian", "Korean",
                                     "Portuguese", "Japanese", "ChineseTrad", "ChineseSimp",
                                     "Spanish", "Turkish", "Arabic", "Polish"};
    const char* const wantCodes[] = {"en", "fr", "de", "it", "ko", "pt", "ja",
                                     "zh-tw", "zh-cn", "es", "tr", "ar", "pl"};
    for (int type = 0; type <= 12; ++type) {
        EXPECT_EQ(PublicFunc::getLanguageString(K::LanguageType(type)), QLatin1String(wantNames[type]));
        EXPECT_EQ(PublicFunc::getLanguageCode(K::LanguageType(type)), QLatin1String(wantCodes[type]));
    }
    // This enum value lies outside the 0 to 12 covered above, and both lookups answer it with an
    // empty string instead of falling back to English.
    EXPECT_TRUE(PublicFunc::getLanguageString(K::ELanguageChineseSimpCN).isEmpty());
    EXPECT_TRUE(PublicFunc::getLanguageCode(K::ELanguageChineseSimpCN).isEmpty());

    // Known codes are found in any case, and an unknown code is returned unchanged, capitals
    // included.
    EXPECT_EQ(PublicFunc::getLocalLanguageName(QStringLiteral("EN")), QStringLiteral("English"));
    EXPECT_EQ(PublicFunc::getLocalLanguageName(QStringLiteral("Qq")), QStringLiteral("Qq"));
    EXPECT_EQ(PublicFunc::getLocalLanguageName(QStringLiteral("fr")), QStringLiteral("français"));

    const auto& world = PublicFunc::getLangMap();
    EXPECT_EQ(world.size(), 104);
    EXPECT_EQ(world.value(QStringLiteral("zh-cn")), QStringLiteral("chinese"));
    EXPECT_EQ(world.value(QStringLiteral("zh-tw")), QStringLiteral("chinese"));
    EXPECT_EQ(world.value(QStringLiteral("cs")), QStringLiteral("czeck"));
    EXPECT_EQ(world.value(QStringLiteral("iw")), QStringLiteral("hebrew"));
    EXPECT_EQ(world.value(QStringLiteral("hmn")), QStringLiteral("hmong"));
}

TEST(TextHelpers, FormattersAndHashes)
{
    struct SizeCase {
        qint64 bytes;
        int decimals;
        const char* want;
    };
    // Sizes below 1024, negative ones included, are shown as plain bytes without decimals. The
    // unit is chosen before rounding: 1048575 is just under 1 MB, so it stays in KB and rounds to
    // 1024.00. PB is the last unit, so 1024 times 1 PB prints as 1024 PB.
    const SizeCase sizes[] = {
        {-5, 2, "-5 Bytes"}, {0, 2, "0 Bytes"}, {1023, 2, "1023 Bytes"}, {1024, 0, "1 KB"},
        {1024, 2, "1.00 KB"}, {1536, 1, "1.5 KB"}, {1048575, 2, "1024.00 KB"},
        {1048576, 2, "1.00 MB"}, {1073741824, 1, "1.0 GB"}, {1099511627776LL * 1024, 0, "1 PB"},
        {1099511627776LL * 1024 * 1024, 0, "1024 PB"},
    };
    for (const SizeCase& c : sizes)
        EXPECT_EQ(PublicFunc::formatSizeStr(c.bytes, c.decimals), QLatin1String(c.want)) << c.bytes;

    struct DurationCase {
        int seconds;
        bool hours;
        const char* want;
    };
    // 3725 seconds are 1 h 2 min 5 s. Without the hours field the full hour is dropped, not added
    // to the minutes, which gives 02:05 and not 62:05.
    const DurationCase durations[] = {
        {59, false, "00:59"}, {3600, true, "01:00:00"}, {3725, false, "02:05"},
        {3725, true, "01:02:05"}, {0, true, "00:00:00"},
    };
    for (const DurationCase& c : durations)
        EXPECT_EQ(PublicFunc::formatDuration(c.seconds, c.hours), QLatin1String(c.want)) << c.seconds;

    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}$"))
                    .match(PublicFunc::getTimeNameString()).hasMatch());
    EXPECT_EQ(PublicFunc::getMd5Hash(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // The number is how many times the encoding is applied: "hi" becomes "aGk=" and then
    // "YUdrPQ==". Zero or a negative count returns the data unchanged.
    EXPECT_EQ(PublicFunc::toBase64("hi", 2), QByteArray("YUdrPQ=="));
    EXPECT_EQ(PublicFunc::fromBase64("YUdrPQ==", 2), QByteArray("hi"));
    EXPECT_EQ(PublicFunc::toBase64("hi", 0), QByteArray("hi"));
    EXPECT_EQ(PublicFunc::fromBase64("hi", -1), QByteArray("hi"));

    QByteArray notImage("not an image");
    EXPECT_TRUE(PublicFunc::charToImageBase64(notImage.data(), int(notImage.size())).isEmpty());
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&buffer, "JPG"));
    const QString url = PublicFunc::charToImageBase64(jpeg.data(), int(jpeg.size()));
    ASSERT_TRUE(url.startsWith(QLatin1String("data:image/png;base64,")));
    QImage back;
    // The prefix "data:image/png;base64," is 22 characters long, and what follows is the encoded
    // image. The input was JPEG and the output is PNG, so the round trip compares only the
    // dimensions, not the pixels.
    QByteArray png = QByteArray::fromBase64(url.mid(22).toLatin1());
    ASSERT_TRUE(PublicFunc::charToImage(png.data(), int(png.size()), back));
    EXPECT_EQ(back.size(), QSize(4, 3));
    EXPECT_EQ(PublicFunc::getUUID().size(), 32);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(PublicFunc::getUUID()).hasMatch());
}

TEST(TextHelpers, BufferWriters)
{
    // The literal is split before "b" because b is a hexadecimal digit and would otherwise be read
    // as part of the \x80 escape.
    const QString astral = QString::fromUtf8("a\xF0\x9F\x98\x80" "b"); // a, U+1F600, b
    struct Case {
        QString text;
        unsigned long size;
        std::vector<char32_t> wantWide;   // written elements, terminator included
        std::vector<char16_t> wantUtf16;
    };
    // The size counts elements including the terminator, so size 5 keeps four characters, size 1
    // only the terminator, and size 0 writes nothing. U+1F600 takes one 32-bit wchar_t but two
    // UTF-16 units; with size 3 the wide text keeps it whole, while the UTF-16 text ends after the
    // first unit of the pair.
    const Case cases[] = {
        {QStringLiteral("0123456789"), 5, {'0', '1', '2', '3', 0}, {'0', '1', '2', '3', 0}},
        {QString(), 4, {0}, {0}},
        {QStringLiteral("ab"), 1, {0}, {0}},
        {astral, 8, {'a', 0x1F600, 'b', 0}, {'a', 0xD83D, 0xDE00, 'b', 0}},
        {astral, 3, {'a', 0x1F600, 0}, {'a', 0xD83D, 0}},
        {QStringLiteral("ab"), 0, {}, {}},
    };
    for (const Case& c : cases) {
        wchar_t wide[16];
        char16_t utf16[16];
        // The filler marks untouched elements. The one right after the expected output must still
        // hold it, which also shows that unused space is not padded with zeros.
        std::fill(std::begin(wide), std::end(wide), wchar_t(0x7777));
        std::fill(std::begin(utf16), std::end(utf16), char16_t(0x7777));
        PublicFunc::WCharBufferWrite(c.text, wide, c.size);
        PublicFunc::Utf16BufferWrite(c.text, utf16, c.size);
        for (size_t i = 0; i < c.wantWide.size(); ++i)
            EXPECT_EQ(char32_t(wide[i]), c.wantWide[i]) << c.text.toStdString() << " size " << c.size << " at " << i;
        EXPECT_EQ(wide[c.wantWide.size()], wchar_t(0x7777)) << "wrote past the end";
        for (size_t i = 0; i < c.wantUtf16.size(); ++i)
            EXPECT_EQ(utf16[i], c.wantUtf16[i]) << c.text.toStdString() << " size " << c.size << " at " << i;
        EXPECT_EQ(utf16[c.wantUtf16.size()], char16_t(0x7777)) << "wrote past the end";
    }
}

TEST(ConfigFiles, PathsOfEveryType)
{
    PublicFunc::resetCachesForTesting();
    const QString base = configRoot() + QStringLiteral("/Pendral/Korvanta");
    const QString app = QCoreApplication::applicationDirPath();
    struct Case {
        int type;
        QString want;
    };
    // Types 2 and 3 share one file, and types 5 to 7 lie relative to the program instead of the
    // configuration folder. Values without a case of their own, here 8 and -1, end at
    // KorvantaSettingsOther.ini.
    const Case cases[] = {
        {0, base},
        {1, base + "/KorvantaSetup.ini"},
        {2, base + "/KorvantaSettings.ini"},
        {3, base + "/KorvantaSettings.ini"},
        {4, base},
        {5, app + "/download.ini"},
        {6, app + "/../Resources/Common/Korvanta.ini"},
        {7, app + "/../Resources/"},
        {8, base + "/KorvantaSettingsOther.ini"},
        {-1, base + "/KorvantaSettingsOther.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PublicFunc::getConfigFilePath(K::SettingsFileType(c.type)), c.want) << c.type;
    // Asking for a path is enough to create the configuration folder.
    EXPECT_TRUE(QFileInfo(base).isDir());
}

TEST(ConfigFiles, OldBrandFolderIsCopiedOnce)
{
    const QString oldFolder = configRoot() + QStringLiteral("/Tollvane/Korvanta");
    const QString newFolder = configRoot() + QStringLiteral("/Pendral/Korvanta");
    // The copy happens only while the new folder is missing, so it must be removed before the
    // caches are reset and the path is requested.
    QDir(newFolder).removeRecursively();
    ASSERT_WRITE(oldFolder + "/KorvantaSettings.ini", "[Record]\nrecordingQuality=3\n");
    ASSERT_WRITE(oldFolder + "/sub/.hidden", "h");
    PublicFunc::resetCachesForTesting();

    PublicFunc::getConfigFilePath(K::ESettingsFileSettings);
    EXPECT_EQ(TestEnvironment::readFile(newFolder + "/KorvantaSettings.ini"), QByteArray("[Record]\nrecordingQuality=3\n"));
    EXPECT_EQ(TestEnvironment::readFile(newFolder + "/sub/.hidden"), QByteArray("h"));
    // The old folder is copied, not moved, and the copy includes subfolders and hidden files.
    EXPECT_TRUE(QFile::exists(oldFolder + "/KorvantaSettings.ini"));

    // A later process finds the new folder and copies nothing, even when it is empty.
    QDir(newFolder).removeRecursively();
    QDir().mkpath(newFolder);
    PublicFunc::resetCachesForTesting();
    PublicFunc::getConfigFilePath(K::ESettingsFileSettings);
    EXPECT_FALSE(QFile::exists(newFolder + "/KorvantaSettings.ini"));
    // If the old folder stayed, its contents would be copied again whenever a later test starts
    // without the new one.
    QDir(oldFolder).removeRecursively();
}

TEST(ConfigFiles, LegacySettingsFileMovesIntoConfigFolder)
{
    PublicFunc::resetCachesForTesting();
    const QString legacy = QCoreApplication::applicationDirPath() + "/KorvantaSettings.ini";
    const QString target = PublicFunc::getConfigFilePath(K::ESettingsFileSettings);
    // The legacy file is moved only when the target does not exist. The caches are not reset
    // before the next lookup, so the move must also work after the path has been requested once.
    QFile::remove(target);
    ASSERT_WRITE(legacy, "[Record]\nrecordingCountdown=7\n");
    EXPECT_EQ(PublicFunc::getConfigFilePath(K::ESettingsFileOkuSettings), target);
    EXPECT_FALSE(QFile::exists(legacy));
    EXPECT_EQ(TestEnvironment::readFile(target), QByteArray("[Record]\nrecordingCountdown=7\n"));

    // Both present: the configuration folder's file wins and the legacy file stays.
    ASSERT_WRITE(legacy, "legacy");
    EXPECT_EQ(PublicFunc::getConfigFilePath(K::ESettingsFileOkuSettings), target);
    EXPECT_TRUE(QFile::exists(legacy));
    // Left in place, this file would be moved into the configuration folder as soon as a later
    // test removes the settings file and asks for its path.
    QFile::remove(legacy);
}

TEST(ConfigFiles, RawValuesAndPlainIniReader)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("plain.ini");
    // The text covers a byte order mark, both line endings, blanks around key and value, and a
    // line without a key. "before" precedes any section, so it does not belong to Main. Section
    // names ignore case, so [MAIN] continues [Main] and "late" is found there even though [other]
    // lies between them.
    ASSERT_WRITE(ini, "\xEF\xBB\xBF" "before=x\r\n[Main]\r\n  Key  =  value one \r\n=skipped\r\n"
                   "[other]\nkey=other\n[MAIN]\nlate=found\n");
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    };
    const Case cases[] = {
        {"Main", "key", "value one"}, {"main", "KEY", "value one"}, {"Main", "before", ""},
        {"Main", "late", "found"}, {"other", "key", "other"}, {"Main", "", ""}, {"none", "key", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PublicFunc::readIniValue(ini, QLatin1String(c.section), QLatin1String(c.key)),
                  QLatin1String(c.want)) << c.section << "/" << c.key;
    }
    EXPECT_TRUE(PublicFunc::readIniValue(dir.filePath("missing.ini"), "Main", "key").isEmpty());

    PublicFunc::setConfigValue(ini + "2", "G", "k", 5);
    EXPECT_EQ(PublicFunc::getConfigValue(ini + "2", "G", "k", 0).toInt(), 5);
    EXPECT_EQ(PublicFunc::getConfigValue(ini + "2", "G", "missing", 9).toInt(), 9);

    // Expects no install language to be stored yet. After the write, currentInstallLanguage and
    // getInstallLangType must both reflect the same stored name.
    EXPECT_TRUE(PublicFunc::getRegisterValue("Language").toString().isEmpty());
    EXPECT_TRUE(PublicFunc::setRegisterValue("Language", "French"));
    EXPECT_EQ(PublicFunc::getRegisterValue("Language").toString(), QStringLiteral("French"));
    EXPECT_EQ(PublicFunc::currentInstallLanguage(), QStringLiteral("French"));
    EXPECT_EQ(PublicFunc::getInstallLangType(), K::ELanguageFrench);
    // Removes the stored language again, since this test and the settings defaults expect it to be
    // empty at the start.
    QFile::remove(PublicFunc::getConfigFilePath(K::ESettingsFileSetup));
}

TEST(ConfigFiles, UserIdIsMadeOnceAndKept)
{
    const QString file = PublicFunc::getConfigFilePath(K::ESettingsFileSettings);
    struct Case {
        const char* stored;
        bool replaced;
        const char* want;
    };
    // A missing key, "unknown" and blank text all count as having no id, so a new one of 32
    // characters is made and stored. A real id is returned trimmed, "abc123", while the file keeps
    // its surrounding blanks.
    const Case cases[] = {
        {nullptr, true, nullptr}, {"unknown", true, nullptr}, {"   ", true, nullptr},
        {"  abc123  ", false, "abc123"},
    };
    for (const Case& c : cases) {
        QFile::remove(file);
        if (c.stored) {
            // The inner scope matters: the QSettings destructor writes the value to the file
            // before getUserId reads it.
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue("User/Uid", QString::fromLatin1(c.stored));
        }
        // Without the reset, an id remembered from the previous case could be returned instead of
        // the one just stored.
        PublicFunc::resetCachesForTesting();
        const QString id = PublicFunc::getUserId();
        const QString stored = QSettings(file, QSettings::IniFormat).value("User/Uid").toString();
        if (c.replaced) {
            EXPECT_EQ(id.size(), 32) << (c.stored ? c.stored : "missing");
            EXPECT_EQ(stored, id);
        } else {
            EXPECT_EQ(id, QLatin1String(c.want));
            EXPECT_EQ(stored, QString::fromLatin1(c.stored)) << "a kept id is not rewritten";
        }
        EXPECT_EQ(PublicFunc::getUserId(), id);
    }
}
