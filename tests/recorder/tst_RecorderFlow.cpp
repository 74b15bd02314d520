// The recording flow through the real programs, as a person drives it with xdotool: the tray,
// the main window and its device menus, a display, a region and a window recorded, the bar's
// pause, stop, restart and delete, the countdown (the sound is attached as it begins), the tray's
// exit while recording; what the project then holds, read back with ffprobe, the decoded
// pictures and the mouse track.
#include "IcewmView.h"
#include "MediaProbe.h"
#include "PrivateXServer.h"
#include "RecorderProcess.h"
#include "SecondsColours.h"
#include "TestEnvironment.h"
#include "TestWindow.h"
#include "ThreadRunTimes.h"
#include "TimeBarcode.h"
#include "project/MouseTrackReader.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <map>
#include <optional>
#include <vector>

namespace {

const QString kTitle = QStringLiteral("Korvanta");

QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Pendral/Korvanta/KorvantaSettings.ini");
}

QJsonObject readJson(const QString& path)
{
    return QJsonDocument::fromJson(TestEnvironment::readFile(path)).object();
}

bool near(const QColor& a, const QColor& b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The main window's places, from its top-left: the panel 20 in, the header 48 high, the three
// mode buttons of 86 with 24 between them centred under it, the device row below.
QPoint modeButton(int index)
{
    return QPoint(20 + (680 - 306) / 2 + 43 + index * 110, 20 + 48 + 10 + 34);
}
const QPoint kCameraButton(119, 189);
const QPoint kTestCameraEntry(115, 247);
const QPoint kMicrophoneButton(317, 189);
const QPoint kSoundButton(528, 189);
const QPoint kAppsEntry(560, 280);
// The recording bar's buttons, from its top-left.
const QPoint kBarDelete(31, 48);
const QPoint kBarRestart(89, 48);
const QPoint kBarPause(141, 48);
const QPoint kBarStop(358, 48);

class RecorderFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A folder of each test's own, so that counting its recordings counts only them.
        m_output = QDir::homePath() + QStringLiteral("/Videos/")
            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        setCountdown(0);
        m_logStart = TestEnvironment::readFile(RecorderProcess::todaysLog()).size();
    }

    void TearDown() override
    {
        if (m_editor > 0)
            ::kill(pid_t(m_editor), SIGTERM);
    }

    void setCountdown(int seconds)
    {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue("Record/recordingCountdown", seconds);
        settings.setValue("Record/outputDir", m_output);
        settings.sync();
    }

    // What this test's recorders logged.
    QString log() const
    {
        return QString::fromUtf8(TestEnvironment::readFile(RecorderProcess::todaysLog()).mid(m_logStart));
    }
    bool waitForLog(const QString& text, int timeoutMs) const
    {
        return TestEnvironment::waitFor([&] { return log().contains(text); }, timeoutMs);
    }
    int logCount(const QString& text) const { return int(log().count(text)); }

    // Starts the recorder; its main window's place once it is drawn.
    QRect start(RecorderProcess& recorder, const QStringList& arguments = {}, const QStringList& environment = {})
    {
        QRect panel;
        EXPECT_TRUE(recorder.start(arguments, environment));
        const quint32 window = recorder.waitForWindow(kTitle);
        EXPECT_NE(window, 0u);
        EXPECT_NE(recorder.waitForTrayIcon(), 0u);
        EXPECT_TRUE(TestEnvironment::waitFor([&] {
            panel = RecorderProcess::geometry(window);
            return std::abs(panel.center().x() - 960) <= 1
                && RecorderProcess::darkPixels(RecorderProcess::grab(panel.adjusted(200, 30, -200, -220))) > 50;
        }, 10000));
        return panel;
    }

    // "Display", then the start button of that monitor (it shows while the pointer is over it).
    bool recordDisplay(const QRect& panel, int monitor, const QString& screenshot = QString())
    {
        const int count = logCount(QStringLiteral("[QML] startRecord 成功回调"));
        RecorderProcess::click(panel.topLeft() + modeButton(0));
        if (!waitForLog(QStringLiteral("Screen selection mode activated"), 10000))
            return false;
        const QPoint start(960 + monitor * 1920, 553);
        TestEnvironment::run(QStringLiteral("xdotool"),
                             {"mousemove", QString::number(start.x()), QString::number(start.y() + 150)});
        QThread::msleep(800);
        if (!screenshot.isEmpty())
            RecorderProcess::screenshot(screenshot, QRect(monitor * 1920, 0, 1920, 1080));
        RecorderProcess::click(start);
        return TestEnvironment::waitFor(
            [&] { return logCount(QStringLiteral("[QML] startRecord 成功回调")) > count; }, 20000);
    }

    // The recorder started and recording that monitor: where its recording bar lies, an invalid
    // rectangle when a step did not come.
    QRect recordingBarOnDisplay(RecorderProcess& recorder, int monitor, const QStringList& environment = {})
    {
        const QRect panel = start(recorder, {}, environment);
        return recordDisplay(panel, monitor) ? recorder.waitForRecordingBar() : QRect();
    }

    // The bar's stop, and the end of the editor it starts.
    bool stopAndEndTheEditor(const QRect& bar)
    {
        RecorderProcess::click(bar.topLeft() + kBarStop);
        return waitForLog(QStringLiteral("Editor launched (detached)"), 20000) && endLastEditor();
    }

    // The bar's question box: "Yes".
    bool answerYes(const RecorderProcess& recorder) const
    {
        QRect box;
        TestEnvironment::waitFor([&] {
            for (quint32 window : RecorderProcess::visibleWindows(QStringLiteral("^OkuWindow$"), recorder.pid())) {
                const QRect r = RecorderProcess::geometry(window);
                if (r.width() == 508 && RecorderProcess::isViewable(window))
                    box = r;
            }
            return box.isValid();
        }, 5000);
        return box.isValid() && RecorderProcess::click(box.topLeft() + QPoint(310, box.height() - 53));
    }

    QString stoppedProject() const
    {
        const auto match = QRegularExpression(QStringLiteral("Recording stopped successfully: (\\S+\\.korvanta)")).match(log());
        return match.hasMatch() ? match.captured(1) : QString();
    }

    // The recording sessions' folders under the output folder.
    int sessionFolders() const
    {
        return int(QDir(m_output + QStringLiteral("/assets")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    }

    // The layer of that type in the saved project.
    static QJsonObject layerOfType(const QJsonObject& project, int type)
    {
        for (const QJsonValue& layer : project.value(QStringLiteral("initialLayers")).toArray()) {
            if (layer.toObject().value(QStringLiteral("layerType")).toInt() == type)
                return layer.toObject();
        }
        return {};
    }

    static QRect rectOf(const QJsonValue& value)
    {
        const QJsonObject o = value.toObject();
        return QRect(o.value(QStringLiteral("x")).toInt(), o.value(QStringLiteral("y")).toInt(),
                     o.value(QStringLiteral("width")).toInt(), o.value(QStringLiteral("height")).toInt());
    }

    // The editors the stops started, in order.
    QList<qint64> launchedEditors() const { return RecorderProcess::launchedEditors(log()); }

    // The editor the stop started: its command line; the test ends it.
    QList<QByteArray> editorArguments()
    {
        const QList<qint64> editors = launchedEditors();
        if (editors.isEmpty())
            return {};
        m_editor = editors.first();
        // The launch is logged once the editor's exec has begun, and the kernel sets the new
        // program's arguments a moment later: until then they read empty.
        QList<QByteArray> arguments;
        TestEnvironment::waitFor([&] {
            arguments = TestEnvironment::readFile(QStringLiteral("/proc/%1/cmdline").arg(m_editor)).split('\0');
            return arguments.size() > 1;
        }, 5000);
        return arguments;
    }

    // Ends the editor the last stop started, and waits for it to be gone.
    bool endLastEditor()
    {
        const QList<qint64> editors = launchedEditors();
        if (editors.isEmpty() || ::kill(pid_t(editors.last()), SIGTERM) != 0)
            return false;
        // Gone, or a zombie that no one reaps where the first process does not.
        const QString stat = QStringLiteral("/proc/%1/stat").arg(editors.last());
        return TestEnvironment::waitFor([&] {
            const QByteArray state = TestEnvironment::readFile(stat);
            return state.isEmpty() || state.contains(") Z ");
        }, 10000);
    }

    QString m_output;
    qsizetype m_logStart = 0;
    qint64 m_editor = 0;
};

// The second monitor with a window counting seconds, a 1 kHz tone on the default output, the
// sine source as microphone and the test camera; countdown 3; a pause and a resume from the bar,
// then a dozen clicks; stop.
TEST_F(RecorderFlow, EveryDeviceOnTheSecondMonitorToTheEditor)
{
    setCountdown(3);
    QProcess seconds;
    seconds.start(TestEnvironment::helperPath(QStringLiteral("korvanta_secondswindow")), {QStringLiteral("1920x1080+1920+0")});
    ASSERT_EQ(TestEnvironment::waitForLine(seconds, 10000), QByteArray("ready"));
    QProcess tone;
    tone.start(TestEnvironment::helperPath(QStringLiteral("korvanta_toneplayer")), {QStringLiteral("1000:0:90")});
    ASSERT_TRUE(tone.waitForStarted());

    RecorderProcess recorder;
    QRect panel = start(recorder, {}, {QStringLiteral("KORVANTA_TEST_CAMERA=lavfi")});
    // Closed to the tray and shown again by a click on the icon.
    RecorderProcess::click(panel.topLeft() + QPoint(48, 44));
    const quint32 icon = recorder.waitForTrayIcon();
    RecorderProcess::click(RecorderProcess::geometry(icon).center());
    const quint32 window = recorder.waitForWindow(kTitle);
    ASSERT_NE(window, 0u);
    panel = RecorderProcess::geometry(window);
    const QRect menus = panel.adjusted(0, 150, 0, 250);

    // The device menus; the camera chosen, its preview moved away from the bar's corner.
    RecorderProcess::click(panel.topLeft() + kMicrophoneButton);
    QThread::msleep(800);
    RecorderProcess::screenshot(QStringLiteral("microphone-menu"), menus);
    RecorderProcess::key(QStringLiteral("Escape"));
    RecorderProcess::click(panel.topLeft() + kSoundButton);
    QThread::msleep(800);
    RecorderProcess::click(panel.topLeft() + kAppsEntry);
    QThread::msleep(800);
    RecorderProcess::screenshot(QStringLiteral("sound-menu-apps"), menus.adjusted(0, 0, 200, 0));
    RecorderProcess::key(QStringLiteral("Escape"));
    RecorderProcess::click(panel.topLeft() + QPoint(360, 36)); // the title, to close the menu
    RecorderProcess::click(panel.topLeft() + kCameraButton);
    QThread::msleep(800);
    RecorderProcess::screenshot(QStringLiteral("camera-menu"), menus);
    RecorderProcess::click(panel.topLeft() + kTestCameraEntry);
    quint32 preview = 0;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        const QList<quint32> found = RecorderProcess::visibleWindows(QStringLiteral("^OkuWindowCamera$"), recorder.pid());
        preview = found.isEmpty() ? 0 : found.first();
        return preview != 0 && RecorderProcess::isViewable(preview);
    }, 10000)) << "the camera's live picture";
    QThread::msleep(1500);
    RecorderProcess::screenshot(QStringLiteral("camera-preview"), RecorderProcess::geometry(preview));
    TestEnvironment::run(QStringLiteral("xdotool"), {"windowmove", QString::number(preview), "100", "600"});

    ASSERT_TRUE(recordDisplay(panel, 1, QStringLiteral("display-picking")));
    const QRect bar = recorder.waitForRecordingBar();
    ASSERT_TRUE(bar.isValid()) << "the recording bar";
    RecorderProcess::screenshot(QStringLiteral("recording-bar"), bar);
    QThread::msleep(1000);
    QElapsedTimer clock;
    clock.start();
    RecorderProcess::click(bar.topLeft() + kBarPause);
    QThread::msleep(300);
    RecorderProcess::screenshot(QStringLiteral("paused-bar"), bar);
    QThread::msleep(1200);
    RecorderProcess::click(bar.topLeft() + kBarPause);
    const qint64 resumedAt = clock.elapsed();
    QThread::msleep(3600); // the zoom of the bar's clicks ends after 3 s without a click
    std::vector<qint64> clicks;
    for (int i = 0; i < 12; ++i) {
        RecorderProcess::click(QPoint(2200 + (i % 4) * 400, 250 + (i % 3) * 250));
        clicks.push_back(clock.elapsed());
    }
    QThread::msleep(3600);
    RecorderProcess::click(bar.topLeft() + kBarStop);

    // The editor on the project, the main window minimised.
    ASSERT_TRUE(waitForLog(QStringLiteral("Editor launched (detached)"), 20000));
    const QString project = stoppedProject();
    ASSERT_FALSE(project.isEmpty());
    const QList<QByteArray> arguments = editorArguments();
    EXPECT_TRUE(arguments.contains("--project"));
    EXPECT_TRUE(arguments.contains(QFileInfo(project).canonicalFilePath().toUtf8()));
    EXPECT_TRUE(arguments.contains("--server"));
    EXPECT_TRUE(arguments.contains("local:recordservice"));
    EXPECT_EQ(recorder.waitForWindow(kTitle, 1000), 0u) << "the main window is minimised";
    seconds.kill();
    tone.kill();

    // Every file of the project plays: the screen and camera pictures, both sounds.
    const QJsonObject saved = readJson(project);
    const double length = saved.value(QStringLiteral("duration")).toDouble() / 1000;
    EXPECT_GT(length, 8);
    // The length kept with its fraction, and the mode.
    QSettings settings(settingsPath(), QSettings::IniFormat);
    EXPECT_EQ(settings.value("Record/lastRecordSeconds").toDouble(), length);
    EXPECT_EQ(settings.value("Record/lastRecordType").toString(), QStringLiteral("Display"));
    const QJsonObject videos = saved.value(QStringLiteral("layerVideoPaths")).toObject();
    ASSERT_EQ(videos.size(), 2) << QJsonDocument(videos).toJson().constData();
    for (auto it = videos.begin(); it != videos.end(); ++it) {
        const MediaProbe probe = MediaProbe::probe(it.value().toString());
        ASSERT_TRUE(probe.ok) << it.key().toStdString();
        const MediaProbe::Stream* video = probe.firstOfType(QStringLiteral("video"));
        ASSERT_TRUE(video);
        EXPECT_EQ(QSize(video->width, video->height),
                  it.key() == QStringLiteral("Test Camera") ? QSize(640, 480) : QSize(1920, 1080));
        EXPECT_NEAR(probe.duration, length, 1.0) << it.key().toStdString();
    }
    // The sound files' own lengths follow their capture, which the sound tests hold to the
    // recording's clock: here they only have to be there and play for most of it.
    for (const char* key : {"audioPath", "microphonePath"}) {
        const MediaProbe probe = MediaProbe::probe(saved.value(QLatin1String(key)).toString());
        ASSERT_TRUE(probe.ok) << key;
        ASSERT_TRUE(probe.firstOfType(QStringLiteral("audio"))) << key;
        EXPECT_GT(probe.duration, length / 2) << key;
    }

    // The clicks in the second monitor's track at the test's pace, a zoom from the first of
    // them, another from the bar's pause.
    const QJsonObject tracks = saved.value(QStringLiteral("mouseTrackPaths")).toObject();
    MouseTrack::MouseTrackReader reader;
    const auto second = reader.read(tracks.value(QStringLiteral("1")).toString());
    ASSERT_TRUE(second) << reader.errorString().toStdString();
    const auto downs = [](const MouseTrack::MouseTrackData& track) {
        std::vector<qint64> times;
        for (const MouseTrack::MouseTrackPoint& point : track.points)
            if (point.eventType == MouseTrack::MouseEvent_Down)
                times.push_back(qint64(point.t)); // a copy: the point is packed
        return times;
    };
    const std::vector<qint64> recorded = downs(*second);
    ASSERT_EQ(recorded.size(), clicks.size());
    for (size_t i = 1; i < clicks.size(); ++i)
        EXPECT_NEAR(double(recorded[i] - recorded[0]), double(clicks[i] - clicks[0]), 150) << "click " << i;
    // A zoom from the bar's pause (its time: the dozen's less the recorded time between the
    // resume and them), one from the dozen, and one from the stop when its press came before
    // the recording ended.
    const QJsonArray zooms = saved.value(QStringLiteral("zoomEvents")).toArray();
    ASSERT_TRUE(zooms.size() == 2 || zooms.size() == 3) << QJsonDocument(zooms).toJson().constData();
    const auto startOf = [&](int i) { return zooms[i].toObject().value(QStringLiteral("startTime")).toDouble(); };
    EXPECT_NEAR(startOf(0), double(recorded[0] - (clicks[0] - resumedAt)), 250);
    EXPECT_NEAR(startOf(1), double(recorded[0]), 150);
    // The history lists it.
    const auto storage = QRegularExpression(QStringLiteral("\\[History\\] 存储路径: \"([^\"]+)\"")).match(log());
    ASSERT_TRUE(storage.hasMatch());
    EXPECT_TRUE(TestEnvironment::readFile(storage.captured(1) + QStringLiteral("/history.json")).contains(project.toUtf8()));

    // The border's frame is left out: along the monitor's edges the seconds' colours show.
    const QString screen = videos.value(QStringLiteral("Screen 2KV-2")).toString();
    for (const QRect& edge : {QRect(0, 400, 6, 200), QRect(1914, 400, 6, 200), QRect(800, 0, 300, 6)}) {
        const QList<QColor> colours = MediaProbe::decodeAreaColours(screen, edge);
        ASSERT_FALSE(colours.isEmpty());
        int counted = 0;
        for (const QColor& c : colours)
            counted += SecondsColours::nearest(c) >= 0;
        EXPECT_GE(counted, colours.size() * 9 / 10) << "edge at " << edge.x() << "," << edge.y();
    }
}

// The GUI thread held up for a second in the middle of a recording (the test build's hook), as a
// menu or a slow list would: the picture goes on. A window on the recorded monitor shows the
// wall clock's milliseconds; every frame of the file shows its own time, that second has its
// frames as the others do, and each frame lies in the file where its time puts it.
TEST_F(RecorderFlow, AHeldUpGuiThreadLosesNoFrame)
{
    const QRect clockArea(200, 120, 400, 400); // on the second monitor, which is recorded
    QProcess clock;
    clock.start(TestEnvironment::helperPath(QStringLiteral("korvanta_secondswindow")),
                {QStringLiteral("400x400+%1+%2").arg(1920 + clockArea.x()).arg(clockArea.y()),
                 QStringLiteral("--milliseconds")});
    ASSERT_EQ(TestEnvironment::waitForLine(clock, 10000), QByteArray("ready"));

    RecorderProcess recorder;
    const QRect bar = recordingBarOnDisplay(recorder, 1, {QStringLiteral("KORVANTA_TEST_GUI_STALL_MS=1000")});
    ASSERT_TRUE(bar.isValid());
    ASSERT_TRUE(waitForLog(QStringLiteral("[Test] 界面线程阻塞结束"), 15000));
    QThread::msleep(2000);
    ASSERT_TRUE(stopAndEndTheEditor(bar));
    clock.kill();
    const auto stall =
        QRegularExpression(QStringLiteral("\\[Test\\] 界面线程阻塞开始 ms: (\\d+) 时长: (\\d+)")).match(log());
    ASSERT_TRUE(stall.hasMatch());
    const QString video =
        readJson(stoppedProject()).value(QStringLiteral("layerVideoPaths")).toObject().begin().value().toString();

    // Presentation times in order (the encoder makes no B-frames: the same as decoding order).
    std::vector<double> times;
    for (const QJsonObject& packet : MediaProbe::packets(video))
        times.push_back(packet.value(QStringLiteral("pts_time")).toString().toDouble() * 1000);
    std::sort(times.begin(), times.end());
    const QList<QImage> pictures = MediaProbe::decodeAreaPictures(video, clockArea);
    ASSERT_EQ(size_t(pictures.size()), times.size());
    // The clock's milliseconds come modulo kMaxMs + 1: each is taken nearest to the one before.
    constexpr qint64 kWrap = TimeBarcode::kMaxMs + 1;
    const auto unwrapped = [](qint64 value, qint64 near) {
        return near + ((value - near) % kWrap + kWrap + kWrap / 2) % kWrap - kWrap / 2;
    };
    std::vector<qint64> shown;
    std::vector<double> at;
    QStringList unreadable;
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const std::optional<qint64> code = TimeBarcode::read(pictures.at(i), QRectF(pictures.at(i).rect()));
        if (!code) {
            unreadable << QString::number(i);
            continue;
        }
        shown.push_back(shown.empty() ? *code : unwrapped(*code, shown.back()));
        at.push_back(times[size_t(i)]);
    }
    EXPECT_TRUE(unreadable.isEmpty()) << "frames that show no time: " << unreadable.join(QLatin1Char(' ')).toStdString();
    ASSERT_FALSE(shown.empty());
    const qint64 stallFrom = unwrapped(stall.captured(1).toLongLong() % kWrap, shown.front());
    const qint64 stallTo = stallFrom + stall.captured(2).toLongLong();
    ASSERT_GT(stallFrom, shown.front()) << "the stall lies inside the recording";
    ASSERT_LT(stallTo, shown.back());
    // Where each frame lies in the file against the time it shows, beside the frames' middle.
    std::vector<double> offsets;
    for (size_t i = 0; i < shown.size(); ++i)
        offsets.push_back(at[i] - double(shown[i]));
    std::vector<double> sorted = offsets;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double middle = sorted[sorted.size() / 2];
    // The frames of the stalled second, the largest gap between the times of two frames in it
    // (and up to its first frame after) and elsewhere, and the frame furthest from its place.
    int inStall = 0;
    double stallGap = 0;
    double otherGap = 0;
    double furthestOff = 0;
    size_t gapAt = 0;
    size_t offAt = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const bool stalled = shown[i] >= stallFrom && shown[i] < stallTo;
        inStall += stalled;
        if (i > 0) {
            EXPECT_GE(shown[i], shown[i - 1]) << "frame " << i << " shows an earlier time";
            const double gap = double(shown[i] - shown[i - 1]);
            if (stalled || (shown[i - 1] >= stallFrom && shown[i - 1] < stallTo)) {
                if (gap > stallGap) {
                    stallGap = gap;
                    gapAt = i;
                }
            } else {
                otherGap = std::max(otherGap, gap);
            }
        }
        if (std::abs(offsets[i] - middle) > furthestOff) {
            furthestOff = std::abs(offsets[i] - middle);
            offAt = i;
        }
    }
    // Where a frame lies, told by its place in the file and by the stall's place in time.
    const auto where = [&](size_t i) {
        return QStringLiteral("frame %1, at %2 ms in the file, %3 ms after the stall began")
            .arg(i)
            .arg(at[i], 0, 'f', 0)
            .arg(shown[i] - stallFrom)
            .toStdString();
    };
    // A loaded machine drops frames anywhere: the stalled second is held to the others. Frames
    // that wait for a held-up GUI thread are lost by the hundred milliseconds (10 of the second's
    // 60 came through, with a gap of 750 ms).
    const double span = double(shown.back() - shown.front());
    const double perOtherSecond =
        double(qsizetype(shown.size()) - inStall) * 1000 / (span - double(stallTo - stallFrom));
    EXPECT_GE(inStall, std::max(20.0, 0.75 * perOtherSecond))
        << "frames of the stalled second, beside " << perOtherSecond << " a second elsewhere";
    EXPECT_LE(stallGap, std::max(150.0, 2 * otherGap))
        << "ms between the times of two frames in the stalled second, before " << where(gapAt) << " (elsewhere "
        << otherGap << " ms at most)";
    EXPECT_LE(furthestOff, 100) << "ms between a frame's place in the file and its time, " << where(offAt);
}

// After a recording the idle recorder, its main window shown again, runs no short timer: none of
// its threads wakes more than a few times a second (the pointer's sampling every 8 ms, say, would
// wake the GUI thread 125 times).
TEST_F(RecorderFlow, AfterARecordingNoThreadOfTheIdleRecorderWakesOften)
{
    RecorderProcess recorder;
    const QRect bar = recordingBarOnDisplay(recorder, 0);
    ASSERT_TRUE(bar.isValid());
    QThread::msleep(1000);
    ASSERT_TRUE(stopAndEndTheEditor(bar));
    RecorderProcess::click(RecorderProcess::geometry(recorder.waitForTrayIcon()).center());
    ASSERT_NE(recorder.waitForWindow(kTitle), 0u);
    QThread::msleep(3000); // the recording's threads end, the window is drawn
    const std::map<QString, ThreadRunTimes::Use> before = ThreadRunTimes::of(recorder.pid());
    QThread::msleep(5000);
    for (const auto& [name, use] : ThreadRunTimes::gained(before, ThreadRunTimes::of(recorder.pid())))
        EXPECT_LE(use.runs, 5 * 5) << name.toStdString() << " woke " << use.runs << " times in 5 s";
}

TEST_F(RecorderFlow, DebugSwitchReachesTheEditorWhileTheBarStaysOnTop)
{
    RecorderProcess recorder;
    const QRect panel = start(recorder, {QStringLiteral("-d")});
    ASSERT_TRUE(recordDisplay(panel, 0));
    const QRect bar = recorder.waitForRecordingBar();
    ASSERT_TRUE(bar.isValid());
    // debugMode stays false: the bar keeps above other windows, and out of the taskbar.
    QByteArray state;
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        for (quint32 window : RecorderProcess::visibleWindows(QStringLiteral("^Recording$"), recorder.pid()))
            TestEnvironment::run(QStringLiteral("xprop"), {"-id", QString::number(window), "_NET_WM_STATE"}, &state);
        return state.contains("_NET_WM_STATE_ABOVE") && state.contains("_NET_WM_STATE_SKIP_TASKBAR");
    }, 5000)) << state.constData();
    QThread::msleep(1000);
    RecorderProcess::click(bar.topLeft() + kBarStop);
    ASSERT_TRUE(waitForLog(QStringLiteral("Editor launched (detached)"), 20000));
    EXPECT_TRUE(editorArguments().contains("--debug"));
}

// The floating windows through two recordings, a display's and a region's, as icewm shows them on
// a server of the test's own whose only windows are the recorder's: the picking windows, the
// countdown, the bar and its border stay out of its taskbar, which holds the main window alone
// while the picking windows are up and nothing while recording. Pictures of the taskbar are left
// as recorder-taskbar-*.png.
TEST_F(RecorderFlow, TheFloatingWindowsStayOutOfTheTaskbar)
{
    if (!PrivateXServer::onPrivateServer()) {
        PrivateXServer server(QSize(3840, 1080));
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(server.addMonitor(QStringLiteral("KV-1"), QRect(0, 0, 1920, 1080), QStringLiteral("screen")));
        ASSERT_TRUE(server.addMonitor(QStringLiteral("KV-2"), QRect(1920, 0, 1920, 1080)));
        ASSERT_TRUE(server.startWindowManager());
        QByteArray output;
        EXPECT_EQ(server.runTests(QStringLiteral("RecorderFlow.TheFloatingWindowsStayOutOfTheTaskbar"), &output), 0)
            << output.constData();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
        return;
    }
    RecorderProcess recorder;
    QRect panel = start(recorder);
    const struct
    {
        int mode;
        QString name;
        QPoint start;
    } recordings[] = {{0, QStringLiteral("display"), QPoint(960, 553)}, {1, QStringLiteral("region"), QPoint(180, 546)}};
    for (const auto& r : recordings) {
        SCOPED_TRACE(r.name.toStdString());
        const int started = logCount(QStringLiteral("[QML] startRecord 成功回调"));
        RecorderProcess::click(panel.topLeft() + modeButton(r.mode));
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            return RecorderProcess::visibleWindows(QStringLiteral("^PendralExcludeWnd$"), recorder.pid()).size() == 2;
        }, 10000)) << "a picking window on each monitor";
        // The main window stays up over them.
        EXPECT_TRUE(IcewmView::taskbarSettlesAt(1)) << IcewmView::taskbarButtons() << " buttons while picking";
        RecorderProcess::screenshot(QStringLiteral("taskbar-picking-") + r.name, IcewmView::taskbarArea());
        // The display's start button shows while the pointer is over it.
        TestEnvironment::run(QStringLiteral("xdotool"),
                             {"mousemove", QString::number(r.start.x()), QString::number(r.start.y() + 150)});
        QThread::msleep(800);
        RecorderProcess::click(r.start);
        ASSERT_TRUE(TestEnvironment::waitFor(
            [&] { return logCount(QStringLiteral("[QML] startRecord 成功回调")) > started; }, 20000));
        const QRect bar = recorder.waitForRecordingBar();
        ASSERT_TRUE(bar.isValid());
        EXPECT_TRUE(IcewmView::taskbarSettlesAt(0)) << IcewmView::taskbarButtons() << " buttons while recording";
        RecorderProcess::screenshot(QStringLiteral("taskbar-recording-") + r.name, IcewmView::taskbarArea());
        QThread::msleep(1000);
        const int launched = logCount(QStringLiteral("Editor launched (detached)"));
        RecorderProcess::click(bar.topLeft() + kBarStop);
        ASSERT_TRUE(TestEnvironment::waitFor(
            [&] { return logCount(QStringLiteral("Editor launched (detached)")) > launched; }, 20000));
        ASSERT_TRUE(endLastEditor());
        // The main window, minimised as the editor started, comes back from the tray icon.
        RecorderProcess::click(RecorderProcess::geometry(recorder.waitForTrayIcon()).center());
        const quint32 main = recorder.waitForWindow(kTitle);
        ASSERT_NE(main, 0u);
        QThread::msleep(800);
        panel = RecorderProcess::geometry(main);
    }
}

// The bar over a green window on the recorded monitor: left out, the green shows where it lay;
// with --no-exclude-from-capture, the bar is in the picture.
TEST_F(RecorderFlow, TheBarIsLeftOutOfTheRecordingUnlessAskedNot)
{
    const QColor green(40, 190, 70);
    TestWindow behind(TestWindow::foreignOptions(QStringLiteral("behind the bar"), green, QRect(1300, 800, 620, 250)));
    ASSERT_TRUE(behind.show());
    const struct
    {
        QStringList arguments;
        bool barShown;
    } cases[] = {{{}, false}, {{QStringLiteral("--no-exclude-from-capture")}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        m_logStart = TestEnvironment::readFile(RecorderProcess::todaysLog()).size();
        RecorderProcess recorder;
        const QRect panel = start(recorder, c.arguments);
        ASSERT_TRUE(recordDisplay(panel, 0));
        const QRect bar = recorder.waitForRecordingBar();
        ASSERT_TRUE(bar.isValid());
        // The pointer on the recorded monitor is over the window there, not over the border.
        TestEnvironment::run(QStringLiteral("xdotool"), {"mousemove", "1400", "850"});
        QThread::msleep(300);
        // The top-level window under it is the green window's frame, with the window in it.
        QByteArray location, tree;
        TestEnvironment::run(QStringLiteral("xdotool"), {"getmouselocation", "--shell"}, &location);
        const QString under = QString::fromLatin1(location).section(QStringLiteral("WINDOW="), 1).trimmed();
        TestEnvironment::run(QStringLiteral("xwininfo"), {"-tree", "-id", under}, &tree);
        EXPECT_TRUE(under.toUInt() == behind.windowId()
                    || tree.contains("0x" + QByteArray::number(behind.windowId(), 16) + " "))
            << location.constData() << tree.constData();
        QThread::msleep(2000);
        ASSERT_TRUE(recorder.chooseTrayEntry(1));
        EXPECT_EQ(recorder.waitForExit(20000), 0);
        const QString project = stoppedProject();
        ASSERT_FALSE(project.isEmpty());
        const QString video = readJson(project).value(QStringLiteral("layerVideoPaths")).toObject().begin().value().toString();
        // The bar's panel, left of its stop button.
        const QList<QColor> colours = MediaProbe::decodeAreaColours(video, QRect(bar.topLeft() + QPoint(180, 30), QSize(100, 36)));
        ASSERT_GT(colours.size(), 10);
        EXPECT_EQ(!near(colours.at(colours.size() / 2), green), c.barShown) << colours.at(colours.size() / 2).name().toStdString();
    }
}

// The region picker's ratio locked to 16:9, then the height typed: 960 x 540 at its place.
TEST_F(RecorderFlow, CustomAtSixteenByNineRecordsThePickedRectangle)
{
    RecorderProcess recorder;
    const QRect panel = start(recorder);
    RecorderProcess::click(panel.topLeft() + modeButton(1));
    QThread::msleep(1500);
    // The size panel left of the default region (384, 216, 1152, 648) of the first monitor.
    RecorderProcess::click(QPoint(224, 488)); // the ratio box
    QThread::msleep(600);
    RecorderProcess::key(QStringLiteral("Down"));
    RecorderProcess::key(QStringLiteral("Return"));
    QThread::msleep(600);
    RecorderProcess::click(QPoint(287, 439)); // the height
    TestEnvironment::run(QStringLiteral("xdotool"), {"click", "--repeat", "3", "1", "key", "ctrl+a", "type", "540"});
    RecorderProcess::key(QStringLiteral("Return"));
    QThread::msleep(800);
    RecorderProcess::screenshot(QStringLiteral("custom-picking"), QRect(0, 0, 1920, 1080));
    // The panel now under the region, its start button at the middle of the region's width.
    RecorderProcess::click(QPoint(384 + 480, 216 + 540 + 26 + 144));
    ASSERT_TRUE(waitForLog(QStringLiteral("[QML] startRecord 成功回调"), 15000));
    QThread::msleep(1500);
    ASSERT_TRUE(recorder.chooseTrayEntry(1));
    EXPECT_EQ(recorder.waitForExit(20000), 0);
    const QJsonObject layer = layerOfType(readJson(stoppedProject()), 0);
    EXPECT_EQ(rectOf(layer.value(QStringLiteral("sourceRegion"))), QRect(384, 216, 960, 540));
}

// A window of another program picked in the gallery, confirmed in its frame: its own rectangle.
TEST_F(RecorderFlow, WindowModeRecordsTheChosenWindowsRectangle)
{
    TestWindow::Options options = TestWindow::foreignOptions(QStringLiteral("window to record"), QColor(200, 60, 60),
                                                             QRect(300, 200, 640, 400));
    options.icon = true;
    TestWindow target(options);
    ASSERT_TRUE(target.show());
    RecorderProcess recorder;
    const QRect panel = start(recorder);
    RecorderProcess::click(panel.topLeft() + modeButton(2));
    ASSERT_NE(recorder.waitForWindow(QStringLiteral("Select Recording Window")), 0u);
    // The main window comes back above the gallery, at the bottom of the screen.
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        const quint32 main = recorder.waitForWindow(kTitle, 500);
        return main && RecorderProcess::geometry(main).y() == 1080 - 274 - 40;
    }, 5000)) << "the main window over the gallery";
    QThread::msleep(800);
    RecorderProcess::screenshot(QStringLiteral("window-gallery"), QRect(0, 0, 1920, 1080));
    RecorderProcess::click(QPoint(277, 385)); // the first thumbnail
    QThread::msleep(1200);
    const QRect picked = RecorderProcess::geometry(target.windowId());
    RecorderProcess::screenshot(QStringLiteral("window-confirm"), picked.adjusted(-40, -40, 40, 40));
    RecorderProcess::click(picked.topLeft() + QPoint(picked.width() / 2, 226)); // "Start Recording"
    ASSERT_TRUE(waitForLog(QStringLiteral("[QML] startRecord 成功回调"), 15000));
    QThread::msleep(1500);
    ASSERT_TRUE(recorder.chooseTrayEntry(1));
    EXPECT_EQ(recorder.waitForExit(20000), 0);
    const QJsonObject layer = layerOfType(readJson(stoppedProject()), 0);
    EXPECT_EQ(rectOf(layer.value(QStringLiteral("sourceRegion"))), picked);
}

// Restarting through the bar's box keeps one recording, deleting through it none; the border
// over the recorded monitor lets the clicks through to the boxes.
TEST_F(RecorderFlow, RestartAndDeleteThroughTheBarsBoxes)
{
    RecorderProcess recorder;
    const QRect panel = start(recorder);
    ASSERT_TRUE(recordDisplay(panel, 0));
    const QRect bar = recorder.waitForRecordingBar();
    ASSERT_TRUE(bar.isValid());
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return sessionFolders() == 1; }, 5000));
    QThread::msleep(1500);
    RecorderProcess::click(bar.topLeft() + kBarRestart);
    ASSERT_TRUE(answerYes(recorder));
    ASSERT_TRUE(waitForLog(QStringLiteral("[Record] 重新录制已开始"), 10000));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return sessionFolders() == 1; }, 5000)) << "the first one is gone";
    QThread::msleep(1500);
    RecorderProcess::click(bar.topLeft() + kBarDelete);
    ASSERT_TRUE(answerYes(recorder));
    ASSERT_TRUE(waitForLog(QStringLiteral("[Record] 已删除 Idle"), 10000));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return sessionFolders() == 0; }, 5000));
    EXPECT_TRUE(QDir(m_output).entryList({QStringLiteral("*.korvanta")}).isEmpty());
    // Back in the main window.
    EXPECT_NE(recorder.waitForWindow(kTitle), 0u);
}

// With a countdown, the chosen sound is attached as it begins, before the recording starts.
TEST_F(RecorderFlow, TheCountdownAttachesTheSoundBeforeTheStart)
{
    setCountdown(2);
    RecorderProcess recorder;
    const QRect panel = start(recorder);
    ASSERT_TRUE(recordDisplay(panel, 0));
    const QString text = log();
    const qsizetype attached = text.indexOf(QStringLiteral("[Record] 录制前接入声音"));
    const qsizetype countedDown = text.indexOf(QStringLiteral("[QML] 倒计时结束 bstart=true"));
    EXPECT_GE(attached, 0);
    EXPECT_GT(countedDown, attached);
    EXPECT_GT(text.indexOf(QStringLiteral("[Record][DBG] startRecord() 进入")), countedDown);
    ASSERT_TRUE(recorder.chooseTrayEntry(1));
    EXPECT_EQ(recorder.waitForExit(20000), 0);
}

TEST_F(RecorderFlow, ExitWhileRecordingSavesTheProjectFirst)
{
    RecorderProcess recorder;
    const QRect panel = start(recorder);
    ASSERT_TRUE(recordDisplay(panel, 0));
    QThread::msleep(2000);
    ASSERT_TRUE(recorder.chooseTrayEntry(1));
    EXPECT_EQ(recorder.waitForExit(20000), 0);
    const QString project = stoppedProject();
    ASSERT_FALSE(project.isEmpty()) << log().right(3000).toStdString();
    EXPECT_TRUE(QFile::exists(project));
    EXPECT_TRUE(log().contains("[History] 添加"));
    EXPECT_FALSE(log().contains("Editor launched"));
    EXPECT_TRUE(log().contains("exit Oku: 0\r\n"));
}

}
