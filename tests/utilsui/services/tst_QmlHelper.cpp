/*
 * Calls QmlHelper as QML and C++ callers would, from text and hash conversion to screens, file
 * copies, revealing a file and a deliberate crash. Most tests build a helper on the stack, and the
 * last one reaches it through a QML import instead. Requests to the desktop are collected by
 * OpenedUrls and log lines by CapturedMessages, so either object has to exist before the call it
 * observes. Files live in temporary folders, while the session bus address and the debug setting
 * belong to the whole process.
 */
#include "KorvantaUtilsUI.h"
#include "services/OkuSettings.h"
#include "services/QmlHelper.h"

#include "AsUnprivilegedUser.h"
#include "CapturedMessages.h"
#include "OpenedUrls.h"
#include "TestEnvironment.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/wait.h>

TEST(QmlHelper, PathsTextsAndHashes)
{
    QmlHelper helper;
    // The singleton is the object built just above, so instance() must return its address and not
    // make a second helper.
    EXPECT_EQ(QmlHelper::instance(), &helper);
    EXPECT_EQ(helper.applicationDirPath(), QCoreApplication::applicationDirPath());
    // The slash becomes %2F, so the result suits a single path part or query value, not a whole
    // path. The characters - _ . ~ stay as they are, and the two UTF-8 bytes C3 BC are escaped one
    // by one.
    EXPECT_EQ(helper.urlEncode("a b/c~d-e_f.g\xC3\xBC"), QStringLiteral("a%20b%2Fc~d-e_f.g%C3%BC"));
    EXPECT_EQ(helper.urlDecode("a%20b%2Fc%C3%BC"), QString::fromUtf8("a b/c\xC3\xBC"));
    // An empty path gives an empty string, not a bare scheme. In the next case the space stays a
    // space: the result is the readable form of the URL, not the percent-encoded one.
    EXPECT_EQ(helper.pathToFileUrl(""), QString());
    EXPECT_EQ(helper.pathToFileUrl("/tmp/a b.mp4"), QStringLiteral("file:///tmp/a b.mp4"));
    // The extension starts after the last dot and the base name ends at the first one. For
    // b.tar.gz that gives gz and b, so joining the two does not rebuild the file name.
    EXPECT_EQ(helper.getExtension("/x/b.tar.gz"), QStringLiteral("gz"));
    EXPECT_EQ(helper.getBaseName("/x/b.tar.gz"), QStringLiteral("b"));
    EXPECT_EQ(helper.getFileName("/x/b.tar.gz"), QStringLiteral("b.tar.gz"));
    EXPECT_EQ(helper.getPathDir("/x/b.tar.gz"), QStringLiteral("/x"));
    EXPECT_EQ(helper.formatSizeStr(1024), QStringLiteral("1.00 KB"));
    EXPECT_EQ(helper.sha1("abc"), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_EQ(helper.md5("abc"), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    const QString fox = QStringLiteral("The quick brown fox jumps over the lazy dog");
    EXPECT_EQ(helper.hmacSha1("key", fox), QStringLiteral("de7c9b85b8b78aa6bc8a7a36f70a90701c9db4d9"));
    // Passing false switches the output from hex to Base64. The expected text is made from the
    // same 20 digest bytes, which ties both forms to one value.
    EXPECT_EQ(helper.hmacSha1("key", fox, false),
              QString::fromLatin1(QByteArray::fromHex("de7c9b85b8b78aa6bc8a7a36f70a90701c9db4d9").toBase64()));

    QTemporaryDir dir;
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(dir.filePath("i.png")));
    EXPECT_EQ(helper.getImageSize(dir.filePath("i.png")), QSize(7, 5));
    // A missing image gives the invalid size -1 x -1, and a missing file gives 0 bytes, so the
    // size cannot tell a missing file from an empty one.
    EXPECT_EQ(helper.getImageSize(dir.filePath("none.png")), QSize(-1, -1));
    EXPECT_GT(helper.getFileSize(dir.filePath("i.png")), 0);
    EXPECT_EQ(helper.getFileSize(dir.filePath("none.png")), 0);
    EXPECT_TRUE(helper.isDirectory(dir.path()));
    EXPECT_FALSE(helper.isDirectory(dir.filePath("i.png")));

    // The cache folder of a fresh profile is made on asking.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    ASSERT_TRUE(QDir(cache).removeRecursively());
    EXPECT_EQ(helper.userCacheFolder(), cache);
    EXPECT_TRUE(QFileInfo(cache).isDir());
}

TEST(QmlHelper, ScreensWithFallbacks)
{
    QmlHelper helper;
    const int count = int(QGuiApplication::screens().size());
    ASSERT_GT(count, 0);
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    // These are the two indexes just outside the valid range 0 to count - 1. The refresh rate
    // falls back to 60 and the geometry to the primary screen, but getScreen() returns null, which
    // callers have to check.
    for (int index : {-1, count}) {
        EXPECT_EQ(helper.getScreenRefreshRate(index), 60.0) << index;
        EXPECT_EQ(helper.getScreenAvailableGeometry(index), primary) << index;
        EXPECT_EQ(QmlHelper::getScreen(index), nullptr);
    }
    EXPECT_EQ(helper.getScreenRefreshRate(0), QGuiApplication::screens().at(0)->refreshRate());
    EXPECT_EQ(helper.getWindowScreenAvailableGeometry(nullptr), primary);
    // With no item to map from, the point comes back unchanged.
    EXPECT_EQ(helper.mapToGlobalQt5(nullptr, 3, 4), QPointF(3, 4));

    const QVariantMap screens = helper.getScreenInfo();
    EXPECT_EQ(screens.value("Num").toString(), QString::number(count));
    const QScreen* first = QGuiApplication::screens().at(0);
    // Keys count from 1 while the screen list counts from 0. The text holds physical pixels: a
    // screen of 1440 x 900 at a ratio of 2 reads 2880x1800.
    EXPECT_EQ(screens.value("Screen1").toString(),
              QStringLiteral("%1x%2").arg(qRound(first->size().width() * first->devicePixelRatio()))
                  .arg(qRound(first->size().height() * first->devicePixelRatio())));
    EXPECT_TRUE(helper.getMicrophoneInfo().contains("Micinfo"));
    EXPECT_TRUE(helper.getCameraInfo().contains("Camerainfo"));
}

TEST(QmlHelper, CopyFileReplacesSafely)
{
    QmlHelper helper;
    QTemporaryDir dir;
    // QTemporaryDir gives access to its owner alone. Others need to read and enter the folder for
    // the copy further down that runs as another user.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    const QString src = dir.filePath("src.srt");
    const QString dst = dir.filePath("out/dst.srt");
    ASSERT_WRITE(src, "new content");
    EXPECT_EQ(helper.copyFile(dir.filePath("missing"), dst), QStringLiteral("copy error: src file no exist."));
    EXPECT_FALSE(QFile::exists(dst));

    ASSERT_WRITE(dst, "old");
    // An empty string means success; a failure returns its message.
    EXPECT_EQ(helper.copyFile(src, dst), QString());
    EXPECT_EQ(TestEnvironment::readFile(dst), QByteArray("new content"));
    EXPECT_EQ(helper.copyFile(src, src), QString()) << "the same file is left alone";
    EXPECT_EQ(TestEnvironment::readFile(src), QByteArray("new content"));

    // A copy that cannot be written keeps the old destination.
    ASSERT_WRITE(dst, "old");
    // The old file stays writable for others, but its folder does not. Writing straight into the
    // file would therefore work and destroy the old content, while creating a new entry beside it
    // fails and leaves that content whole.
    QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    QFile::setPermissions(dir.filePath("out"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    QString result;
    {
        // The braces end this object right after the copy, so the checks and the removal of the
        // temporary folder happen outside its scope.
        AsUnprivilegedUser nobody;
        result = helper.copyFile(src, dst);
    }
    EXPECT_TRUE(result.startsWith("copy error:")) << result.toStdString();
    EXPECT_EQ(TestEnvironment::readFile(dst), QByteArray("old"));
}

TEST(QmlHelper, RevealThroughTheFileManagerElseTheFolder)
{
    // A private session bus for this test.
    QProcess bus;
    // The option makes the daemon print its address as a line on standard output, which is read
    // next.
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    const QByteArray address = TestEnvironment::waitForLine(bus, 5000).trimmed();
    ASSERT_FALSE(address.isEmpty());
    // This has to come before the helper first uses the session bus, because the address is looked
    // up on connecting.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    QmlHelper helper;
    OpenedUrls opened;
    QTemporaryDir dir;
    const QString file = dir.filePath("say \"hi\".mp4");
    ASSERT_WRITE(file, "x");

    // No file manager on the bus: the folder opens.
    EXPECT_TRUE(helper.openFolderAndSelectFile(file));
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.last(), QUrl::fromLocalFile(dir.path()));
    EXPECT_FALSE(helper.openFolderAndSelectFile(""));

    QProcess manager;
    manager.start(TestEnvironment::helperPath("korvanta_fakefilemanager"), QStringList());
    // Waiting for this line keeps the next call from running before the fake manager is there, in
    // which case the folder would open instead.
    ASSERT_EQ(TestEnvironment::waitForLine(manager, 5000), QByteArray("ready"));
    opened.urls.clear();
    helper.locationFile(file);
    const QByteArray call = TestEnvironment::waitForLine(manager, 5000);
    EXPECT_EQ(call, QUrl::fromLocalFile(file).toString().toUtf8() + "|");
    EXPECT_TRUE(opened.urls.isEmpty());

    // A file that is not there: its folder opens instead.
    helper.locationFile(dir.filePath("gone/file.mp4"));
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.last(), QUrl::fromLocalFile(dir.filePath("gone")));

    CapturedMessages log;
    helper.openDir();
    // The entry of the previous step is still in the list, so a size of 1 means that nothing was
    // added.
    EXPECT_EQ(opened.urls.size(), 1) << "no folder, nothing opens";
    EXPECT_EQ(log.count(QtDebugMsg, "open dir:"), 1);

    // The manager ends before the bus it talks to, and both are waited for so that no QProcess is
    // destroyed while running. The variable is removed so that later code does not look for a dead
    // bus.
    manager.kill();
    manager.waitForFinished();
    bus.kill();
    bus.waitForFinished();
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST(QmlHelper, CrashOnlyInDebugMode)
{
    QmlHelper helper;
    CapturedMessages log;
    OkuSettings::instance()->setYsoDebug(false);
    helper.crash(1);
    // The condition stays false, so this is a plain pause of 50 ms in which a delayed crash would
    // show.
    TestEnvironment::waitFor([] { return false; }, 50);
    EXPECT_EQ(log.count(QtWarningMsg, "[QmlHelper] crash ignored outside debug mode"), 1);

    // In this style the child process starts the test program afresh instead of going on from a
    // fork, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child passes if it ends in some way other than exit code 0, be it a signal or another
    // code. Reaching std::exit(0) after two seconds means that no crash came.
    EXPECT_EXIT(
        {
            OkuSettings::instance()->setYsoDebug(true);
            helper.crash(1);
            TestEnvironment::waitFor([] { return false; }, 2000);
            std::exit(0);
        },
        [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }, "");
}

TEST(QmlHelper, ModuleGivesTheSingletonToQml)
{
    QQmlEngine engine;
    engine.addImportPath(qEnvironmentVariable("KORVANTA_BUILD_DIR") + "/Resources/qml");
    QQmlComponent component(&engine);
    // Both properties are evaluated while the object is created, so the values read below prove
    // that QML reached the C++ methods.
    component.setData("import QtQml\nimport KorvantaUtilsUI 1.0\n"
                      "QtObject { property string dir: QmlHelper.applicationDirPath();"
                      " property string hash: QmlHelper.md5('abc') }",
                      QUrl("qrc:/test.qml"));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("dir").toString(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(object->property("hash").toString(), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));

    // The canvas starts transparent and is larger than what the item paints: (50, 50) must be red,
    // while (110, 110) must stay untouched.
    KorvantaUtilsUI item;
    QImage canvas(120, 120, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    item.paint(&painter);
    painter.end();
    EXPECT_EQ(canvas.pixelColor(50, 50), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(110, 110).alpha(), 0);
}
