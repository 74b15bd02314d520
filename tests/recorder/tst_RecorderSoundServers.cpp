// The real recorder against sound servers of the test's own: one without any output device
// (the system-sound button greyed, its clicks ignored), one that refuses the recorder until
// it is let in (the permission guide opens at start, turns the microphone row green once the
// recorder is let in and asks for the restart, which leaves a new recorder running and the old
// one ended with 0), and one that never answers (the main window is drawn and takes clicks while
// the server is asked, the camera list is the engine's own, and a recording starts without
// sound).
#include "MediaProbe.h"
#include "PrivateSoundServer.h"
#include "RecorderProcess.h"
#include "SilentSoundServer.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

namespace {

const QString kTitle = QStringLiteral("Korvanta");

int viewableWindows(qint64 pid)
{
    int count = 0;
    for (quint32 window : RecorderProcess::visibleWindows(QString(), pid))
        count += RecorderProcess::isViewable(window);
    return count;
}

// The main window's place once it is mapped, placed in the middle of the screen, then drawn
// (its title is dark); empty when it was not in time.
QRect drawnMainWindow(quint32 window, int timeoutMs)
{
    QRect r;
    const bool drawn = TestEnvironment::waitFor([&] {
        r = RecorderProcess::geometry(window);
        return std::abs(r.center().x() - 960) <= 1
            && RecorderProcess::darkPixels(RecorderProcess::grab(r.adjusted(200, 30, -200, -220))) > 50;
    }, timeoutMs);
    return drawn ? r : QRect();
}

// The main window's places: the panel 20 in, the device row 156 down, the sound button third
// of three buttons sharing 562 pixels, its glyph 36 wide at its left.
const QRect kSoundGlyph(441, 172, 36, 36);
const QPoint kSoundButton(528, 190);

TEST(RecorderSoundServers, WithoutAnOutputDeviceTheSoundButtonIsGreyedAndIgnoresClicks)
{
    PrivateSoundServer sinkless({QStringLiteral("module-sine-source source_name=lonely_mic rate=48000")});
    ASSERT_TRUE(sinkless.start());
    ASSERT_TRUE(sinkless.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")}).isEmpty());
    const struct
    {
        const char* name;
        QStringList environment;
        bool enabled;
    } cases[] = {
        {"the shared server with its sink", {}, true},
        {"a server without sinks", sinkless.environment(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderProcess recorder;
        ASSERT_TRUE(recorder.start({}, c.environment));
        const quint32 window = recorder.waitForWindow(kTitle);
        ASSERT_NE(window, 0u);
        ASSERT_NE(recorder.waitForTrayIcon(), 0u);
        const QRect r = drawnMainWindow(window, 10000);
        ASSERT_TRUE(r.isValid());
        QThread::msleep(300);
        RecorderProcess::screenshot(c.enabled ? QStringLiteral("main-window") : QStringLiteral("main-window-no-output"), r);
        const int dark = RecorderProcess::darkPixels(RecorderProcess::grab(kSoundGlyph.translated(r.topLeft())));
        if (c.enabled)
            EXPECT_GT(dark, 20);
        else
            EXPECT_EQ(dark, 0);
        const int before = viewableWindows(recorder.pid());
        ASSERT_TRUE(RecorderProcess::click(r.topLeft() + kSoundButton));
        const bool opened = TestEnvironment::waitFor([&] { return viewableWindows(recorder.pid()) > before; }, 2000);
        EXPECT_EQ(opened, c.enabled) << "the device menu";
        if (opened) {
            RecorderProcess::key(QStringLiteral("Escape"));
            RecorderProcess::click(r.topLeft() + QPoint(360, 100));
        }
        ASSERT_TRUE(recorder.chooseTrayEntry(1));
        EXPECT_EQ(recorder.waitForExit(15000), 0);
    }
}

// "Display", the first of the three mode buttons centred under the header; the camera button
// and its test camera's entry; the first monitor's start button under its name.
const QPoint kDisplayButton(20 + (680 - 306) / 2 + 43, 20 + 48 + 10 + 34);
const QPoint kCameraButton(119, 189);
const QPoint kTestCameraEntry(115, 247);
const QPoint kStartButton(960, 553);

QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Pendral/Korvanta/KorvantaSettings.ini");
}

TEST(RecorderSoundServers, AServerThatNeverAnswersLeavesTheWindowAnswering)
{
    SilentSoundServer silent;
    ASSERT_TRUE(silent.start());
    {
        // From the picking window's start button straight to the recording.
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue("Record/recordingCountdown", 0);
    }
    const qint64 logStart = TestEnvironment::readFile(RecorderProcess::todaysLog()).size();
    RecorderProcess recorder;
    ASSERT_TRUE(recorder.start({}, silent.environment() << QStringLiteral("KORVANTA_TEST_CAMERA=lavfi")));
    // Nothing of the start-up waits for the server: its questions go on behind the window.
    const quint32 window = recorder.waitForWindow(kTitle, 60000);
    ASSERT_NE(window, 0u);
    const QRect r = drawnMainWindow(window, 30000);
    ASSERT_TRUE(r.isValid());
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return silent.closed() == silent.accepted(); }, 30000))
        << "every question of the start-up given up";
    QThread::msleep(300);
    RecorderProcess::screenshot(QStringLiteral("main-window-silent-server"), r);

    // The camera list is the engine's own, not the sound server's: the test camera is offered
    // and shows its live picture.
    ASSERT_TRUE(RecorderProcess::click(r.topLeft() + kCameraButton));
    QThread::msleep(800);
    ASSERT_TRUE(RecorderProcess::click(r.topLeft() + kTestCameraEntry));
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const QList<quint32> found = RecorderProcess::visibleWindows(QStringLiteral("^OkuWindowCamera$"), recorder.pid());
        return !found.isEmpty() && RecorderProcess::isViewable(found.first());
    }, 10000)) << "the camera's live picture";

    // A mode's permission check asks the server again. While that question is open, the click
    // goes on: the picking windows come up and are drawn over the desktop.
    const QRect corner(100, 100, 200, 200);
    const QImage desktop = RecorderProcess::grab(corner);
    // A read while a question is open shares its answer and asks nothing: the questions asked
    // before (the camera's) are let give up first.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return silent.closed() == silent.accepted(); }, 15000))
        << "the questions before the click given up";
    const int accepted = silent.accepted();
    const int before = viewableWindows(recorder.pid());
    ASSERT_TRUE(RecorderProcess::click(r.topLeft() + kDisplayButton));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return silent.accepted() > accepted; }, 10000))
        << "the check asked the server";
    bool questionOpen = false;
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        questionOpen = !silent.isClosed(accepted);
        return viewableWindows(recorder.pid()) > before;
    }, 10000)) << "the picking windows";
    EXPECT_TRUE(questionOpen) << "the click waited for the server's answer";
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return RecorderProcess::grab(corner) != desktop; }, 10000))
        << "the picking windows drawn";
    EXPECT_EQ(silent.accepted(), accepted + 1) << "one question at a time";
    RecorderProcess::screenshot(QStringLiteral("display-picking-silent-server"), QRect(0, 0, 1920, 1080));

    // The recording starts without its sound; the tray's exit saves it.
    TestEnvironment::run(QStringLiteral("xdotool"), {"mousemove", QString::number(kStartButton.x()),
                                                     QString::number(kStartButton.y() + 150)});
    QThread::msleep(800);
    ASSERT_TRUE(RecorderProcess::click(kStartButton));
    const QRect bar = recorder.waitForRecordingBar(20000);
    ASSERT_TRUE(bar.isValid()) << "the recording bar";
    QThread::msleep(1500);
    RecorderProcess::screenshot(QStringLiteral("recording-bar-silent-server"), bar);
    ASSERT_TRUE(recorder.chooseTrayEntry(1));
    EXPECT_EQ(recorder.waitForExit(30000), 0);
    const QString log = QString::fromUtf8(TestEnvironment::readFile(RecorderProcess::todaysLog()).mid(logStart));
    const auto stopped = QRegularExpression(QStringLiteral("Recording stopped successfully: (\\S+\\.korvanta)")).match(log);
    ASSERT_TRUE(stopped.hasMatch());
    const QJsonObject videos = QJsonDocument::fromJson(TestEnvironment::readFile(stopped.captured(1)))
                                   .object()
                                   .value(QStringLiteral("layerVideoPaths"))
                                   .toObject();
    EXPECT_EQ(videos.size(), 2) << "the display and the camera";
    for (auto it = videos.begin(); it != videos.end(); ++it) {
        const MediaProbe probe = MediaProbe::probe(it.value().toString());
        EXPECT_TRUE(probe.ok && probe.firstOfType(QStringLiteral("video"))) << it.key().toStdString();
    }
}

// The guide's places, from its top-left: the microphone row's button and "OK"; the restart
// question's "Restart".
const QPoint kMicrophoneAction(618, 269);
const QPoint kOk(366, 549);
const QPoint kRestart(422, 353);

TEST(RecorderSoundServers, PermissionGuideAsksForARestartThatLeavesANewRecorder)
{
    PrivateSoundServer guarded({QStringLiteral("module-null-sink sink_name=guarded_sink"),
                                QStringLiteral("module-sine-source source_name=guarded_mic rate=48000")});
    ASSERT_TRUE(guarded.startWithCookie());
    // Not the server's cookie: the sound server refuses the recorder for lack of access.
    const QString clientCookie = QDir::tempPath() + QStringLiteral("/client-cookie");
    ASSERT_WRITE(clientCookie, QByteArray(256, 'k'));
    RecorderProcess recorder;
    ASSERT_TRUE(recorder.start({}, guarded.environment(clientCookie)));
    // The guide opens at start; its window may be made again on the way, under a new id.
    QRect g;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        const quint32 guide = recorder.waitForWindow(QStringLiteral("Recording Permissions Disabled"), 500);
        return guide && (g = RecorderProcess::geometry(guide)).size() == QSize(732, 612);
    }, 15000)) << "the guide, 732 x 612";
    QThread::msleep(800);
    RecorderProcess::screenshot(QStringLiteral("permission-guide-denied"), g);
    ASSERT_TRUE(RecorderProcess::click(g.topLeft() + kMicrophoneAction)); // "Open Settings"

    // The user lets the recorder in; the guide sees it within a second.
    ASSERT_TRUE(TestEnvironment::replaceFile(guarded.cookiePath(), clientCookie));
    QThread::msleep(1500);
    RecorderProcess::screenshot(QStringLiteral("permission-guide-granted"), g);
    ASSERT_TRUE(RecorderProcess::click(g.topLeft() + kOk));
    QThread::msleep(800);
    RecorderProcess::screenshot(QStringLiteral("permission-guide-restart"), g);
    ASSERT_TRUE(RecorderProcess::click(g.topLeft() + kRestart));
    EXPECT_EQ(recorder.waitForExit(15000), 0);

    // The new recorder: the same program, another process, its main window and no guide.
    qint64 successor = 0;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        for (quint32 window : RecorderProcess::visibleWindows(QStringLiteral("^Korvanta$"))) {
            QByteArray output;
            TestEnvironment::run(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), QString::number(window)},
                                 &output);
            const qint64 pid = output.trimmed().toLongLong();
            if (pid > 0 && pid != recorder.pid() && RecorderProcess::geometry(window).width() > 64)
                successor = pid;
        }
        return successor != 0;
    }, 15000));
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(successor)).canonicalFilePath(),
              QFileInfo(qEnvironmentVariable("KORVANTA_BUILD_DIR") + QStringLiteral("/bin/Korvanta")).canonicalFilePath());
    EXPECT_TRUE(RecorderProcess::visibleWindows(QStringLiteral("^Recording Permissions Disabled$"), successor).isEmpty());
    ::kill(pid_t(successor), SIGTERM);
    // Gone, or a zombie that nobody of ours is left to reap.
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const QByteArray stat = TestEnvironment::readFile(QStringLiteral("/proc/%1/stat").arg(successor));
        return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
    }, 15000));
}

}
