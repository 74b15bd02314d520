// `cmake --install` into a temporary prefix gives a tree that starts by itself: both programs,
// the plug-in, the libraries, the QML modules, and a desktop entry naming the installed
// recorder with the logo as its icon. A root document that cannot be created ends it with 255.
#include "RecorderProcess.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RecorderInstall : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_prefix = new QTemporaryDir;
        QByteArray output;
        s_status = TestEnvironment::run("cmake", {"--install", qEnvironmentVariable("KORVANTA_BUILD_DIR"),
                                                  "--prefix", s_prefix->path()},
                                        &output, 120000);
        if (s_status != 0)
            qWarning() << output;
    }
    static void TearDownTestSuite()
    {
        delete s_prefix;
        s_prefix = nullptr;
    }
    static QString path(const QString& relative) { return s_prefix->path() + QLatin1Char('/') + relative; }

    static inline QTemporaryDir* s_prefix = nullptr;
    static inline int s_status = -1;
};

TEST_F(RecorderInstall, LaysOutTheTree)
{
    ASSERT_EQ(s_status, 0);
    for (const char* file : {"bin/Korvanta", "bin/KorvantaEditUI"})
        EXPECT_TRUE(QFileInfo(path(file)).isExecutable()) << file;
    for (const char* file : {"bin/plugins/libkorvanta_transcriber.so", "lib/libkorvanta_core.so",
                             "lib/libKorvantaUtilsUI.so", "Resources/qml/KorvantaUtilsUI/qmldir",
                             "Resources/qml/korvanta_core/qmldir", "Resources/qml/Toou2D/qmldir",
                             "share/icons/hicolor/256x256/apps/korvanta.png"})
        EXPECT_TRUE(QFileInfo::exists(path(file))) << file;
    // No trace of the build tree in what the programs load.
    QByteArray output;
    ASSERT_EQ(TestEnvironment::run("readelf", {"-d", path("bin/Korvanta")}, &output), 0);
    EXPECT_FALSE(output.contains(qgetenv("KORVANTA_BUILD_DIR"))) << output.constData();
    EXPECT_TRUE(output.contains("$ORIGIN/../lib"));

    const QByteArray entry = TestEnvironment::readFile(path("share/applications/korvanta.desktop"));
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    EXPECT_TRUE(entry.contains("\nName=Korvanta\n"));
    EXPECT_TRUE(entry.contains(("\nExec=\"" + path("bin/Korvanta") + "\"\n").toUtf8()));
    EXPECT_TRUE(entry.contains(("\nIcon=" + path("share/icons/hicolor/256x256/apps/korvanta.png") + "\n").toUtf8()));
    if (QFileInfo::exists("/usr/bin/desktop-file-validate"))
        EXPECT_EQ(TestEnvironment::run("desktop-file-validate", {path("share/applications/korvanta.desktop")}), 0);
}

TEST_F(RecorderInstall, StagedInstallWritesOnlyBelowItsStage)
{
    // A package build installs for /usr below a stage folder: every file, the desktop entry too,
    // lands in the stage, and the entry names the program where it will live.
    QTemporaryDir stage;
    const QString prefix = QStringLiteral("/opt/korvanta-staged-%1").arg(QCoreApplication::applicationPid());
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), stage.path());
    install.setProcessEnvironment(environment);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start("cmake", {"--install", qEnvironmentVariable("KORVANTA_BUILD_DIR"), "--prefix", prefix});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().constData();
    EXPECT_FALSE(QFileInfo::exists(prefix));
    const QByteArray entry = TestEnvironment::readFile(stage.path() + prefix + "/share/applications/korvanta.desktop");
    EXPECT_TRUE(entry.contains(("\nExec=\"" + prefix + "/bin/Korvanta\"\n").toUtf8())) << entry.constData();
    EXPECT_TRUE(QFileInfo(stage.path() + prefix + "/bin/Korvanta").isExecutable());
    QDir(prefix).removeRecursively(); // what a wrong install left, under the name made above
}

TEST_F(RecorderInstall, InstalledRecorderStartsAndEnds)
{
    ASSERT_EQ(s_status, 0);
    RecorderProcess recorder(path("bin/Korvanta"));
    ASSERT_TRUE(recorder.start());
    ASSERT_NE(recorder.waitForWindow("Korvanta"), 0u);
    ASSERT_TRUE(recorder.chooseTrayEntry(1));
    EXPECT_EQ(recorder.waitForExit(15000), 0);
}

TEST_F(RecorderInstall, FailingRootDocumentEndsWith255)
{
    ASSERT_EQ(s_status, 0);
    // An installation whose Qt finds no QML modules of its own (as with a broken Qt): the root
    // document's imports fail and no root object is created.
    ASSERT_WRITE(path("bin/qt.conf"),
                 QStringLiteral("[Paths]\nPrefix=%1\nPlugins=%2\nQmlImports=/nonexistent\n")
                     .arg(QLibraryInfo::path(QLibraryInfo::PrefixPath),
                          QLibraryInfo::path(QLibraryInfo::PluginsPath))
                     .toUtf8());
    RecorderProcess recorder(path("bin/Korvanta"));
    ASSERT_TRUE(recorder.start());
    EXPECT_EQ(recorder.waitForExit(30000), 255);
    EXPECT_TRUE(TestEnvironment::readFile(RecorderProcess::todaysLog()).contains("exit Oku: -1\r\n"));
    QFile::remove(path("bin/qt.conf"));
}

}
