/*
 * Exercises OkuSettings against a real INI file: defaults, typed properties, folder normalisation,
 * re-reading after outside changes, translations and failed writes. Each test starts without a
 * settings file and with PublicFunc's caches reset, then builds its own settings object. Changes
 * come from property setters, from raw writes to the file, or from a helper process, and are
 * observed through getters, notify signals and captured log messages. Tests that depend on the
 * file being re-read must keep waiting through TestEnvironment::waitFor until the change arrives.
 */
#include "services/OkuSettings.h"
#include "services/PublicFunc.h"

#include "AsUnprivilegedUser.h"
#include "CapturedMessages.h"
#include "DefaultFolderLocation.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {
QString settingsFile()
{
    return PublicFunc::getConfigFilePath(KorvantaQmlEnum::ESettingsFileSettings);
}

void writeSettings(const QByteArray& text)
{
    ASSERT_WRITE(settingsFile(), text);
}

// The notify signals in the order they arrive.
std::shared_ptr<QStringList> recordSignals(OkuSettings& settings)
{
    // The lambdas share ownership of the list with the caller, so it stays valid while the
    // connections exist, even if the caller drops its copy first.
    auto order = std::make_shared<QStringList>();
    using Signal = void (OkuSettings::*)();
    const std::pair<const char*, Signal> notifiers[] = {
        {"outputDirChanged", &OkuSettings::outputDirChanged},
        {"exportedDirChanged", &OkuSettings::exportedDirChanged},
        {"aiModelDirChanged", &OkuSettings::aiModelDirChanged},
        {"hideDesktopIconsChanged", &OkuSettings::hideDesktopIconsChanged},
        {"hideTaskbarChanged", &OkuSettings::hideTaskbarChanged},
        {"autoZoomEffectsChanged", &OkuSettings::autoZoomEffectsChanged},
        {"recordingQualityChanged", &OkuSettings::recordingQualityChanged},
        {"recordingCountdownChanged", &OkuSettings::recordingCountdownChanged},
        {"exportFormatChanged", &OkuSettings::exportFormatChanged},
        {"exportResolutionChanged", &OkuSettings::exportResolutionChanged},
        {"exportFrameRateChanged", &OkuSettings::exportFrameRateChanged},
        {"exportQualityChanged", &OkuSettings::exportQualityChanged},
        {"currentLanguageCodeChanged", &OkuSettings::currentLanguageCodeChanged},
        {"ysoDebugChanged", &OkuSettings::ysoDebugChanged},
    };
    for (const auto& [name, signal] : notifiers) {
        // A lambda cannot capture a structured binding in C++17, so the name is copied into an
        // ordinary variable first. Capturing it by value also keeps it alive after the loop.
        const QString text = QString::fromLatin1(name);
        QObject::connect(&settings, signal, [order, text] { order->append(text); });
    }
    return order;
}
} // namespace

class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A file left by an earlier test would replace defaults with its own values, and cached
        // lookups in PublicFunc could outlive it, so both are cleared before every test.
        QFile::remove(settingsFile());
        PublicFunc::resetCachesForTesting();
    }
};

TEST_F(Settings, EveryKeyHasItsDefault)
{
    AsUnprivilegedUser nobody; // reading the default folders must not make them on this machine
    OkuSettings settings;
    const QString recordDir = DefaultFolderLocation::choose();
    EXPECT_EQ(OkuSettings::defaultRecordDir(), recordDir);
    EXPECT_EQ(settings.outputDir(), recordDir);
    EXPECT_EQ(settings.exportedDir(), recordDir + "/Exported");
    EXPECT_EQ(settings.aiModelDir(), recordDir + "/AIModels");
    EXPECT_FALSE(settings.hideDesktopIcons());
    EXPECT_FALSE(settings.hideTaskbar());
    EXPECT_TRUE(settings.autoZoomEffects());
    EXPECT_EQ(settings.recordingQuality(), 1);
    EXPECT_EQ(settings.recordingCountdown(), 2);
    EXPECT_EQ(settings.exportFormat(), 0);
    EXPECT_EQ(settings.exportResolution(), 1);
    EXPECT_EQ(settings.exportFrameRate(), 0);
    EXPECT_EQ(settings.exportQuality(), 1);
    EXPECT_EQ(settings.currentLanguageCode(), QStringLiteral("en"));
    EXPECT_EQ(settings.currentLanguageName(), QStringLiteral("English"));
    EXPECT_TRUE(settings.currentInstallLanguage().isEmpty());
    EXPECT_TRUE(settings.oemVersion().isEmpty());
    EXPECT_TRUE(settings.buildNumber().isEmpty());
    EXPECT_FALSE(settings.ysoDebug());
    EXPECT_EQ(settings.getWebLinkByChildFiled("about_link", "fallback"), QStringLiteral("fallback"));
    EXPECT_FALSE(settings.valueBool("Missing/key"));
    // The fallback passed by the caller is returned for a key that was never stored, while
    // valueBool above yields false without being given one.
    EXPECT_EQ(settings.okuValue("first-start", true).toBool(), true);
    EXPECT_FALSE(QFile::exists(settingsFile())) << "reading writes nothing";
}

TEST_F(Settings, StoredValuesAreReadAndPropertiesWriteTheirKeys)
{
    // The quoted "5" checks that a textual value still reads as the integer 5. The Export group
    // exists but lacks exportResolution, so that property must keep its default of 1.
    writeSettings("[Record]\nrecordingQuality=3\nhideTaskbar=true\nrecordingCountdown=\"5\"\n"
                  "[Export]\nexportFormat=2\n");
    OkuSettings settings;
    EXPECT_EQ(settings.recordingQuality(), 3);
    EXPECT_TRUE(settings.hideTaskbar());
    EXPECT_EQ(settings.recordingCountdown(), 5);
    EXPECT_EQ(settings.exportFormat(), 2);
    EXPECT_EQ(settings.exportResolution(), 1);

    struct Case {
        const char* property;
        QVariant value;
        const char* key;
    };
    // Each value differs from what the property holds at that moment, from the file or by default:
    // recordingQuality goes from 3 to 0, autoZoomEffects from true to false. A case equal to the
    // current value would emit nothing and fail the count of 1.
    const Case cases[] = {
        {"hideDesktopIcons", true, "Record/hideDesktopIcons"},
        {"hideTaskbar", false, "Record/hideTaskbar"},
        {"autoZoomEffects", false, "Record/autoZoomEffects"},
        {"recordingQuality", 0, "Record/recordingQuality"},
        {"recordingCountdown", 10, "Record/recordingCountdown"},
        {"exportFormat", 1, "Export/exportFormat"},
        {"exportResolution", 3, "Export/exportResolution"},
        {"exportFrameRate", 2, "Export/exportFrameRate"},
        {"exportQuality", 0, "Export/exportQuality"},
    };
    for (const Case& c : cases) {
        // Writing through the meta-object takes the same route as QML and also finds the notify
        // signal, so one loop covers properties of different types.
        const QMetaProperty property =
            settings.metaObject()->property(settings.metaObject()->indexOfProperty(c.property));
        QSignalSpy changed(&settings, property.notifySignal());
        ASSERT_TRUE(property.write(&settings, c.value)) << c.property;
        EXPECT_EQ(changed.count(), 1) << c.property;
        EXPECT_EQ(settings.value(c.key), c.value) << c.property;

        // The current value again: nothing written, nothing emitted.
        settings.setValue(c.key, QStringLiteral("marker"));
        // The marker sits under the key while the property still holds c.value. If the setter
        // stored an unchanged value, the marker would be overwritten and the check below would
        // fail.
        ASSERT_TRUE(property.write(&settings, c.value));
        EXPECT_EQ(changed.count(), 1) << c.property;
        EXPECT_EQ(settings.value(c.key).toString(), QStringLiteral("marker")) << c.property;
        // Puts the real value back so that the file agrees with the property again before the next
        // case.
        settings.setValue(c.key, c.value);
    }

    // This flag notifies on change like the others, but no value appears under its name in the
    // store.
    QSignalSpy debug(&settings, &OkuSettings::ysoDebugChanged);
    settings.setYsoDebug(true);
    settings.setYsoDebug(true);
    EXPECT_EQ(debug.count(), 1);
    EXPECT_FALSE(settings.value("ysoDebug").isValid());

    // Temporary values convert like stored ones: 4 reads as true. Looking up "T" does not find "t"
    // and returns the fallback 7.
    settings.setTempValue("t", 4);
    EXPECT_EQ(settings.tempValue("t").toInt(), 4);
    EXPECT_TRUE(settings.tempValueBool("t"));
    EXPECT_EQ(settings.tempValue("T", 7).toInt(), 7) << "keys are case-sensitive";
    settings.setOkuValue("first-start", false);
    EXPECT_FALSE(settings.okuValueBool("first-start", true));
}

TEST_F(Settings, OutputFolderIsNormalised)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("out");
    OkuSettings settings;
    struct Case {
        QString given;
        QString stored;
    };
    // Blanks around the text are trimmed, a file URL becomes a local path whatever the case of its
    // scheme, and a URL with a host becomes a //server path. A path without a leading slash gains
    // one, and blank text selects the default folder. Neighbouring cases store different paths, so
    // every call must emit exactly once.
    const Case cases[] = {
        {"  " + QUrl::fromLocalFile(plain).toString() + "  ", plain},
        {"Users/someone/Movies", "/Users/someone/Movies"},
        {"FILE://" + plain, plain},
        {"file://server/share/rec", "//server/share/rec"},
        {"  " + plain + "/b  ", plain + "/b"},
        {"   ", OkuSettings::defaultRecordDir()},
    };
    for (const Case& c : cases) {
        // The setter takes the string by reference and writes the normalised path back into it, so
        // it needs a modifiable copy of the constant case.
        QString given = c.given;
        QSignalSpy changed(&settings, &OkuSettings::outputDirChanged);
        settings.setOutputDir(given);
        EXPECT_EQ(settings.value("Record/outputDir").toString(), c.stored) << c.given.toStdString();
        EXPECT_EQ(given, c.stored) << "the caller's string holds the stored value";
        EXPECT_EQ(changed.count(), 1) << c.given.toStdString();
    }
    QString again = plain + "/b";
    settings.setOutputDir(again); // back to a value, then the same value once more
    // Created after the assignment above, so it counts only the repeated value.
    QSignalSpy changed(&settings, &OkuSettings::outputDirChanged);
    settings.setOutputDir(again);
    EXPECT_EQ(changed.count(), 0);

    // An empty folder falls back to a subfolder of the default record folder, not of the current
    // outputDir, which is plain + "/b" at this point.
    QString empty;
    settings.setExportedDir(empty);
    EXPECT_EQ(empty, OkuSettings::defaultRecordDir() + "/Exported");
    EXPECT_EQ(settings.value("Record/exportedDir").toString(), empty);
    QString models;
    settings.setAiModelDir(models);
    EXPECT_EQ(models, OkuSettings::defaultRecordDir() + "/AIModels");
}

TEST_F(Settings, ReadingFoldersMakesThemAndNormalisesUrls)
{
    QTemporaryDir dir;
    // Neither rec nor out exists yet, so the getter has to create the parent folder as well.
    const QString out = dir.filePath("rec/out");
    const QString exported = dir.filePath("exp");
    writeSettings(QByteArray("[Record]\noutputDir=") + QUrl::fromLocalFile(out).toEncoded()
                  + "\nexportedDir=" + exported.toUtf8() + "\n");
    auto settings = std::make_unique<OkuSettings>();
    // Capture begins after construction, so the normalisation message counted below comes from
    // calling the getter and not from loading the file.
    CapturedMessages log;
    EXPECT_EQ(settings->outputDir(), out);
    EXPECT_TRUE(QFileInfo(out).isDir());
    EXPECT_EQ(log.count(QtDebugMsg, "[OkuSettings] outputDir 路径规范化:"), 1);
    EXPECT_TRUE(settings->value("Record/outputDir").toString().startsWith("file://")) << "reading keeps the URL";
    EXPECT_EQ(settings->exportedDir(), exported);
    // The getter has already returned this folder once; deleting it shows that existence is
    // checked again on a later call rather than remembered.
    QDir(exported).removeRecursively();
    settings->exportedDir();
    EXPECT_TRUE(QFileInfo(exported).isDir()) << "a deleted folder is made again";

    // A folder that cannot be made is warned about and still returned.
    QDir().mkpath(dir.filePath("locked"));
    // Without write permission on "locked", "inner" cannot be created. Permission bits do not stop
    // root, which is why the getter below runs as an unprivileged user.
    QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
    const QString blocked = dir.filePath("locked/inner");
    {
        QString path = blocked;
        // The path is stored before the user is switched, so only the getter runs with reduced
        // rights.
        settings->setOutputDir(path);
        AsUnprivilegedUser nobody;
        EXPECT_EQ(settings->outputDir(), blocked);
    }
    EXPECT_EQ(log.count(QtWarningMsg, "Error: create output dir failed:"), 1);
    // Ends the first object before the file is rewritten, so that it cannot react to or write over
    // the new content.
    settings.reset();

    // A key that is present but empty is returned as empty when read. This differs from the
    // setter, which replaces an empty folder with the default.
    writeSettings("[Record]\noutputDir=\n");
    OkuSettings emptyFolder;
    EXPECT_TRUE(emptyFolder.outputDir().isEmpty());
}

TEST_F(Settings, RereadEmitsChangesInOrderAndOnlyThose)
{
    QTemporaryDir dir;
    writeSettings("[Record]\nrecordingQuality=1\n");
    OkuSettings settings;
    // Connected after construction, so the list holds only what the re-read emits.
    const auto order = recordSignals(settings);

    // Another writer changes a folder, two integers and a bool; the resolution key stays missing.
    writeSettings(QByteArray("[Record]\nrecordingQuality=2\nhideTaskbar=true\naiModelDir=")
                  + dir.path().toUtf8() + "\n[Export]\nexportQuality=3\n");
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return order->size() >= 4; }, 5000)) << order->join(",").toStdString();
    // The predicate never holds, so this simply keeps waiting for 300 ms. A surplus or repeated
    // signal would arrive in that time and break the exact comparison below.
    TestEnvironment::waitFor([] { return false; }, 300);
    // The order is neither that of the file nor that of the connections: the bool comes first,
    // then the two integers, then the folder. Code that changes the order of the re-read has to
    // keep this sequence.
    EXPECT_EQ(*order, (QStringList{"hideTaskbarChanged", "recordingQualityChanged",
                                   "exportQualityChanged", "aiModelDirChanged"}));
    EXPECT_EQ(settings.exportResolution(), 1);
    EXPECT_EQ(settings.recordingQuality(), 2);

    // The process' own write re-reads too, and finds nothing new.
    order->clear();
    // The setter emits once by itself; the re-read that follows finds the value 4 already held and
    // must not emit again. The raw key below has no notify signal.
    settings.setRecordingCountdown(4);
    settings.setValue("Record/lastRecordType", "Display");
    QSettings(settingsFile(), QSettings::IniFormat).sync();
    TestEnvironment::waitFor([] { return false; }, 500);
    EXPECT_EQ(*order, QStringList{"recordingCountdownChanged"});
}

TEST_F(Settings, ChangeInAnotherProcessReachesThisOne)
{
    // No file yet: the other process creates it, and the folder watch sees it.
    OkuSettings settings;
    const auto order = recordSignals(settings);
    const QString helper = TestEnvironment::helperPath("korvanta_settingshelper");
    ASSERT_EQ(TestEnvironment::run(helper, {"raw", "Export/exportFrameRate", "2"}), 0);
    // Polls the getter instead of the signal, which proves that the held value was refreshed; the
    // signal is checked separately afterwards.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return settings.exportFrameRate() == 2; }, 5000));
    EXPECT_EQ(*order, QStringList{"exportFrameRateChanged"});

    order->clear();
    ASSERT_EQ(TestEnvironment::run(helper, {"oku", "currentLanguageCode", "fr"}), 0);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !order->isEmpty(); }, 5000));
    // Allows late signals to arrive, so that the comparison shows one language change and nothing
    // else.
    TestEnvironment::waitFor([] { return false; }, 300);
    EXPECT_EQ(*order, QStringList{"currentLanguageCodeChanged"});
    EXPECT_EQ(settings.currentLanguageName(), QStringLiteral("French"));

    // A raw key written there is readable here after the re-read, without a signal.
    order->clear();
    ASSERT_EQ(TestEnvironment::run(helper, {"raw", "Korvanta/SelectedMicrophoneId", "mic-7"}), 0);
    ASSERT_TRUE(TestEnvironment::waitFor(
        [&] { return settings.value("Korvanta/SelectedMicrophoneId").toString() == "mic-7"; }, 5000));

    // An empty code written there changes nothing here.
    ASSERT_EQ(TestEnvironment::run(helper, {"oku", "currentLanguageCode", ""}), 0);
    // There is no event to wait for when nothing should change, so the test allows a fixed time
    // for the re-read before checking that "fr" survived.
    TestEnvironment::waitFor([] { return false; }, 500);
    EXPECT_EQ(settings.currentLanguageCode(), QStringLiteral("fr"));
    EXPECT_TRUE(order->isEmpty());
}

TEST_F(Settings, LanguageCodeInstallsItsTranslation)
{
    // A translation file in the resources folder beside the test programs.
    const QString folder = PublicFunc::getConfigFilePath(KorvantaQmlEnum::ESettingsFileResources) + "multiple/";
    QDir().mkpath(folder);
    QFile::remove(folder + "fr_FR.qm");
    OkuSettings settings;
    CapturedMessages log;
    QSignalSpy changed(&settings, &OkuSettings::currentLanguageCodeChanged);
    // The underscore form is accepted and kept as given in the store, while the name lookup still
    // resolves it to ChineseTrad.
    settings.setCurrentLanguageCode("zh_TW");
    EXPECT_EQ(settings.currentLanguageName(), QStringLiteral("ChineseTrad"));
    settings.setCurrentLanguageCode("zh_TW");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(settings.okuValue("currentLanguageCode").toString(), QStringLiteral("zh_TW"));

    { QFile bad(folder + "fr_FR.qm"); ASSERT_TRUE(bad.open(QIODevice::WriteOnly)); bad.write("not a translation"); }
    // The short code "fr" leads to the file fr_FR.qm. Its content is not a translation, so loading
    // must fail with a message rather than pass unnoticed.
    settings.setCurrentLanguageCode("fr");
    EXPECT_EQ(log.count(QtDebugMsg, "Load qm file [ fr_FR.qm ] is failed"), 1);
    QFile::remove(folder + "fr_FR.qm");
    // A code that the name table does not recognise is still kept as the current code; only the
    // displayed name falls back to English.
    settings.setCurrentLanguageCode("zh-Hans");
    EXPECT_EQ(settings.currentLanguageCode(), QStringLiteral("zh-Hans"));
    EXPECT_EQ(settings.currentLanguageName(), QStringLiteral("English"));
}

TEST_F(Settings, AWriteThatFailsIsLoggedOnce)
{
    // A folder where the file should be: nothing can be written there.
    ASSERT_TRUE(QDir().mkpath(settingsFile()));
    {
        CapturedMessages log;
        OkuSettings settings;
        // Both writes fail, yet one warning is expected in total. The property keeps 5 in memory
        // although it never reached the disk.
        settings.setRecordingCountdown(5);
        settings.setValue(QStringLiteral("Record/lastRecordSeconds"), 1.5);
        EXPECT_EQ(settings.recordingCountdown(), 5);
        EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("[Settings] cannot write")), 1);
    }
    // The folder must go before the second half can write a file at this path. SetUp could not
    // clear it either, since QFile::remove does not delete folders.
    ASSERT_TRUE(QDir(settingsFile()).removeRecursively());
    // Written through at once where it can be.
    OkuSettings settings;
    settings.setRecordingCountdown(5);
    EXPECT_EQ(QSettings(settingsFile(), QSettings::IniFormat).value(QStringLiteral("Record/recordingCountdown")).toInt(),
              5);
}
