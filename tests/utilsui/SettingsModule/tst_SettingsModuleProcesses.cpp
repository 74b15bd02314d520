// The settings module's windows in a process of their own (korvanta_windowshost): the about
// window's hidden key sequence typed with real keys, and each window drawn and compared with
// its reference picture.
#include "ImageDifference.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QString scene(const QString& name)
{
    return TestEnvironment::sourcePath(QStringLiteral("tests/utilsui/SettingsModule/scenes/%1.qml").arg(name));
}

// The host showing the about window; its X window id once it is up.
QString startAbout(QProcess& host, bool debug)
{
    QStringList arguments;
    if (debug)
        arguments << QStringLiteral("--debug");
    arguments << scene(QStringLiteral("about"));
    // The sequence ends the process with SIGSEGV; AddressSanitizer would catch the signal and
    // exit normally, so the signal is left to the process.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan.isEmpty() ? QStringLiteral("handle_segv=0") : asan + QStringLiteral(":handle_segv=0"));
    host.setProcessEnvironment(environment);
    host.start(TestEnvironment::helperPath(QStringLiteral("korvanta_windowshost")), arguments);
    const QByteArray line = TestEnvironment::waitForLine(host, 20000);
    if (!line.startsWith("window "))
        return {};
    return QString::fromLatin1(line.mid(7)).trimmed();
}

int xdotool(const QStringList& arguments)
{
    return TestEnvironment::run(QStringLiteral("xdotool"), arguments, nullptr, 20000);
}

bool typeKeys(const QString& window, const QStringList& keys)
{
    if (xdotool({"windowactivate", "--sync", window}) != 0)
        return false;
    TestEnvironment::waitFor([] { return false; }, 200);
    QStringList arguments{"key", "--delay", "40"};
    arguments += keys;
    return xdotool(arguments) == 0;
}

bool endsAbnormallyWithin(QProcess& host, int ms)
{
    return TestEnvironment::waitFor([&] { return host.state() == QProcess::NotRunning; }, ms)
        && host.exitStatus() == QProcess::CrashExit;
}
} // namespace

// The stored sequence is B L A U R D B U A L.
struct KeyRun {
    const char* what;
    bool debug;
    QStringList keys;
    bool ends;
};

class AboutKeySequence : public ::testing::TestWithParam<KeyRun>
{
};

TEST_P(AboutKeySequence, EndsTheProcessOnlyWhenTypedInDebugMode)
{
    const KeyRun run = GetParam();
    QProcess host;
    host.setProcessChannelMode(QProcess::SeparateChannels);
    const QString window = startAbout(host, run.debug);
    ASSERT_FALSE(window.isEmpty()) << host.readAllStandardError().toStdString();
    ASSERT_TRUE(typeKeys(window, run.keys));
    if (run.ends) {
        EXPECT_TRUE(endsAbnormallyWithin(host, 5000)) << run.what;
    } else {
        TestEnvironment::waitFor([] { return false; }, 1000);
        EXPECT_EQ(host.state(), QProcess::Running) << run.what;
    }
    if (host.state() != QProcess::NotRunning) {
        host.kill();
        host.waitForFinished(5000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AboutKeySequence,
    ::testing::Values(
        KeyRun{"in order, other keys between", true,
               {"b", "x", "Left", "a", "space", "Up", "Right", "Down", "z", "b", "Up", "a", "Left"}, true},
        KeyRun{"a wrong letter breaks the run", true,
               {"b", "Left", "a", "Up", "Right", "Down", "b", "Down", "a", "Left"}, false},
        KeyRun{"typed again after a wrong letter", true,
               {"b", "Left", "a", "Up", "Up", "b", "Left", "a", "Up", "Right", "Down", "b", "Up", "a", "Left"}, true},
        KeyRun{"extra correct letters before", true,
               {"Up", "Up", "Down", "b", "Left", "a", "Up", "Right", "Down", "b", "Up", "a", "Left"}, true},
        KeyRun{"Shift and Caps Lock", true,
               {"Caps_Lock", "b", "Left", "a", "Up", "Right", "Down", "shift+b", "Up", "shift+a", "Left", "Caps_Lock"}, true},
        KeyRun{"not in debug mode", false,
               {"b", "Left", "a", "Up", "Right", "Down", "b", "Up", "a", "Left"}, false}));

struct Shot {
    const char* scene;
    int windows;
};

class SettingsModuleScreens : public ::testing::TestWithParam<Shot>
{
};

// References are kept at half size: small files, and a tolerance for a pixel's worth of text
// movement comes with it.
TEST_P(SettingsModuleScreens, MatchTheReferencePictures)
{
    const Shot shot = GetParam();
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QString::fromLatin1(shot.scene));
    // A pointer left over a scene's window by an earlier test would hover its rows (the menu
    // closes its language submenu then): out of the way first. Under icewm a synchronous move to
    // where the pointer already is waits 15 s for a motion that never comes.
    QByteArray location;
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("xdotool"), {"getmouselocation", "--shell"}, &location), 0);
    if (!location.contains("X=3839\n") || !location.contains("Y=1079\n"))
        ASSERT_EQ(xdotool({"mousemove", "--sync", "3839", "1079"}), 0);
    QByteArray output;
    const int status = TestEnvironment::run(TestEnvironment::helperPath(QStringLiteral("korvanta_windowshost")),
                                            {QStringLiteral("--grab"), prefix, scene(QString::fromLatin1(shot.scene))},
                                            &output, 60000);
    ASSERT_EQ(status, 0) << output.toStdString();
    const QList<QByteArray> lines = output.trimmed().split('\n');
    QList<QRect> skips;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 6 && parts.at(0) == "shot")
            skips.append(QRect(parts.at(2).toInt(), parts.at(3).toInt(), parts.at(4).toInt(), parts.at(5).toInt()));
    }
    ASSERT_EQ(skips.size(), shot.windows) << output.toStdString();
    const QString references = TestEnvironment::sourcePath(QStringLiteral("tests/utilsui/SettingsModule/reference/"));
    for (int i = 0; i < shot.windows; ++i) {
        const QString name = QStringLiteral("%1-%2.png").arg(QString::fromLatin1(shot.scene)).arg(i);
        const QImage full(dir.filePath(name));
        ASSERT_FALSE(full.isNull()) << name.toStdString();
        const QImage actual = full.scaled(full.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        actual.save(dir.filePath(QStringLiteral("half-") + name));
        const QImage reference(references + name);
        if (reference.isNull() || reference.size() != actual.size()) {
            ADD_FAILURE() << "no reference of this size; the new picture is "
                          << dir.filePath(QStringLiteral("half-") + name).toStdString();
            continue;
        }
        const QRect skip(skips.at(i).topLeft() / 2 - QPoint(2, 2), skips.at(i).size() / 2 + QSize(4, 4));
        const ImageDifference d = ImageDifference::compare(actual, reference, skips.at(i).isEmpty() ? QRect() : skip, 12);
        EXPECT_LE(d.differingPixels, d.comparedPixels / 400)
            << name.toStdString() << ": " << d.differingPixels << " of " << d.comparedPixels
            << " pixels differ, largest step " << d.largestStep << "; the new picture is "
            << dir.filePath(QStringLiteral("half-") + name).toStdString();
    }
    if (HasFailure())
        dir.setAutoRemove(false);
}

INSTANTIATE_TEST_SUITE_P(Scenes, SettingsModuleScreens,
                         ::testing::Values(Shot{"settings", 3}, Shot{"history", 4}, Shot{"about", 1},
                                           Shot{"update", 4}, Shot{"menu", 1}));
