// The whole road, driven through the real programs as a person would with xdotool: the
// recorder from its tray icon records the second monitor (a window counting seconds, each on a
// colour of its own), the test camera, a spoken sample on the microphone and a click a second
// on the computer's sound, about 8 s with a pause, a resume and a dozen clicks; the recorder's
// start panel is minimised as the editor opens on the new project, which is edited (cuts, a
// deleted slice, 2x speed, zoom steps, camera, background, cursor, captions, undo and redo)
// and exported at 720p and 30 fps, "Export successful" read off the screen. The file is then
// read back: streams and length, which recorded seconds each frame shows against the
// recording itself and at what pace, the mirrored camera at the top left, the background in
// the padding, the captions only within their cues, and the clicks where the cuts put them.
// Every step leaves a screenshot, and the frames looked at a picture, in the build tree's
// tests/screenshots/whole-road-*.png.
#include "DecodedVideo.h"
#include "MediaProbe.h"
#include "RecorderProcess.h"
#include "RoadSteps.h"
#include "SecondsColours.h"
#include "TestEnvironment.h"
#include "TinyWhisperModel.h"
#include "ToneAnalysis.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEventListModel.h"
#include "subtitles/SubtitleParser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <map>
#include <set>

namespace {

using namespace Road;

constexpr double kClickHz = 9000;
constexpr double kClickMs = 100;
// How late the counting window may show a new second on a loaded machine, and how much later
// than the test's click on the bar the recorder may pause or resume.
constexpr double kClockSlackMs = 60;
constexpr double kClickLatencyMs = 150;
const QString kVoiceSink = QStringLiteral("korvanta_voice");
const QString kVoiceSource = QStringLiteral("korvanta_voice_mic");

QString pactl(const QStringList& arguments)
{
    QByteArray output;
    TestEnvironment::run(QStringLiteral("pactl"), arguments, &output, 10000);
    return QString::fromUtf8(output).trimmed();
}

// Which second (modulo 12) of the counting window each frame shows, by the colour around the
// number in a few places (a majority, as the camera, the cursor or a caption may cover one);
// -1 where it cannot be told.
QList<int> secondsShown(const DecodedVideo& video)
{
    const QList<QRectF> probes = {{0.78, 0.22, 0.03, 0.03}, {0.78, 0.72, 0.03, 0.03}, {0.2, 0.72, 0.03, 0.03},
                                  {0.5, 0.2, 0.03, 0.03},   {0.86, 0.5, 0.03, 0.03}};
    QList<int> shown;
    for (int f = 0; f < video.frameCount(); ++f) {
        std::map<int, int> votes;
        for (const QRectF& area : probes) {
            const int second = SecondsColours::nearest(video.meanColour(f, area));
            if (second >= 0)
                ++votes[second];
        }
        int best = -1;
        int bestVotes = 1;
        for (const auto& [second, count] : votes) {
            if (count > bestVotes) {
                best = second;
                bestVotes = count;
            }
        }
        shown.append(best);
    }
    return shown;
}

// How far the counting window's clock (its seconds) stands ahead of recording time over some
// pictures: each change of second first seen in a picture at t, after one at p, happened in
// between, so the offset lies within [second - t, second - p], give or take the window's own
// lateness in showing it. Seconds count from the first picture's.
struct ClockOffset
{
    double lo = -1e12;
    double hi = 1e12;
    int changes = 0;
    bool consistent() const { return lo <= hi; }
    bool agrees(const ClockOffset& other) const { return std::max(lo, other.lo) <= std::min(hi, other.hi); }
};

ClockOffset clockOffset(const QList<double>& times, const QList<int>& seconds, const std::function<bool(double)>& inPart)
{
    ClockOffset offset;
    int second = 0;
    int previous = -1;
    double previousMs = 0;
    for (int i = 0; i < times.size(); ++i) {
        if (seconds[i] < 0)
            continue;
        if (previous >= 0 && seconds[i] != previous) {
            second += (seconds[i] - previous + SecondsColours::kCount) % SecondsColours::kCount;
            if (inPart(previousMs) && inPart(times[i])) {
                offset.lo = std::max(offset.lo, second * 1000.0 - times[i] - kClockSlackMs);
                offset.hi = std::min(offset.hi, second * 1000.0 - previousMs + kClockSlackMs);
                ++offset.changes;
            }
        }
        previous = seconds[i];
        previousMs = times[i];
    }
    return offset;
}

class WholeRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_home = QDir::homePath();
        m_models = m_home + QStringLiteral("/models");
        m_exported = m_home + QStringLiteral("/Videos/Exported");
        ASSERT_TRUE(QDir().mkpath(m_models));
        ASSERT_TRUE(TinyWhisperModel::write(m_models + QStringLiteral("/ggml-base.bin")));
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue("Record/recordingCountdown", 3);
        settings.setValue("Record/outputDir", m_home + QStringLiteral("/Videos/Korvanta"));
        settings.setValue("Record/exportedDir", m_exported);
        settings.setValue("Record/aiModelDir", m_models);
        settings.sync();

        // A microphone that hears what the test plays into its own sink.
        m_modules << pactl({"load-module", "module-null-sink", "sink_name=" + kVoiceSink, "rate=48000", "channels=1",
                            "sink_properties=device.description=Korvanta_Voice_Output"});
        m_modules << pactl({"load-module", "module-remap-source", "master=" + kVoiceSink + ".monitor",
                            "source_name=" + kVoiceSource, "source_properties=device.description=Korvanta_Voice"});
        m_voice = m_home + QStringLiteral("/voice.wav");
        ASSERT_EQ(TestEnvironment::run(QStringLiteral("espeak-ng"),
                                       {"-w", m_voice, "Every recording starts with a single click. Then the editor "
                                                       "cuts it, speeds it up and exports one file."}),
                  0);

        // A private session bus with a stand-in file manager, for "Open folder".
        m_bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        m_busAddress = TestEnvironment::waitForLine(m_bus, 5000).trimmed();
        ASSERT_FALSE(m_busAddress.isEmpty());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(m_busAddress));
        m_fileManager.setProcessEnvironment(environment);
        m_fileManager.start(TestEnvironment::helperPath(QStringLiteral("korvanta_fakefilemanager")), QStringList());
        ASSERT_EQ(TestEnvironment::waitForLine(m_fileManager, 5000), QByteArray("ready"));

        m_seconds.start(TestEnvironment::helperPath(QStringLiteral("korvanta_secondswindow")),
                        {QStringLiteral("1920x1080+1920+0")});
        ASSERT_EQ(TestEnvironment::waitForLine(m_seconds, 10000), QByteArray("ready"));
        m_logStart = TestEnvironment::readFile(RecorderProcess::todaysLog()).size();
    }

    void TearDown() override
    {
        for (QProcess* process : {&m_clicks, &m_speech, &m_seconds, &m_fileManager, &m_bus}) {
            process->kill();
            process->waitForFinished(3000);
        }
        if (m_editorPid > 0)
            ::kill(pid_t(m_editorPid), SIGTERM);
        for (const QString& module : std::as_const(m_modules))
            pactl({"unload-module", module});
    }

    QByteArray log() const { return TestEnvironment::readFile(RecorderProcess::todaysLog()).mid(m_logStart); }

    bool waitForLog(const QString& text, int timeoutMs)
    {
        return TestEnvironment::waitFor([&] { return QString::fromUtf8(log()).contains(text); }, timeoutMs);
    }

    // A click (a 100-ms beep, which survives the 2x time stretch) on the computer's sound every
    // second, and the spoken sample over and over.
    void startSounds()
    {
        QStringList clicks;
        for (int second = 1; second <= 40; ++second)
            clicks << QStringLiteral("%1:%2:%3").arg(kClickHz).arg(second).arg(kClickMs / 1000);
        m_clicks.start(TestEnvironment::helperPath(QStringLiteral("korvanta_toneplayer")), clicks);
        m_speech.start(QStringLiteral("sh"),
                       {"-c", QStringLiteral("while true; do paplay -d %1 '%2' || exit; done").arg(kVoiceSink, m_voice)});
    }

    QString m_home, m_models, m_exported, m_voice;
    QStringList m_modules;
    QProcess m_bus, m_fileManager, m_seconds, m_clicks, m_speech;
    QByteArray m_busAddress;
    qsizetype m_logStart = 0;
    qint64 m_editorPid = 0;
};

TEST_F(WholeRoad, FromTheTrayIconToAnExportedVideo)
{
    // 1. The tray icon; the start panel closed to the tray and shown again by a click.
    RecorderProcess recorder;
    ASSERT_TRUE(recorder.start({}, {QStringLiteral("KORVANTA_TEST_CAMERA=lavfi"),
                                    QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + QString::fromUtf8(m_busAddress)}));
    const quint32 icon = recorder.waitForTrayIcon();
    ASSERT_NE(icon, 0u);
    quint32 panel = recorder.waitForWindow(QStringLiteral("Korvanta"));
    ASSERT_NE(panel, 0u);
    QRect p = RecorderProcess::geometry(panel);
    clickAt(p.x() + 47, p.y() + 43); // the close button
    ASSERT_TRUE(recorder.waitForWindowGone(panel));
    screenshot(QStringLiteral("01-tray"), QRect(0, 0, 1920, 1080));
    clickAt(RecorderProcess::geometry(icon).center().x(), RecorderProcess::geometry(icon).center().y());
    panel = recorder.waitForWindow(QStringLiteral("Korvanta"));
    ASSERT_NE(panel, 0u) << "a click on the tray icon shows the start panel";
    p = RecorderProcess::geometry(panel);
    screenshot(QStringLiteral("01-start-panel"), QRect(0, 0, 1920, 1080));

    // 2. Camera, microphone; the system sound is on by default; "Display" on the second monitor.
    clickAt(p.x() + 119, p.y() + 189);
    clickAt(p.x() + 115, p.y() + 247); // "Test Camera"
    clickAt(p.x() + 317, p.y() + 189);
    screenshot(QStringLiteral("02-microphones"), QRect(0, 0, 1920, 1080));
    clickAt(p.x() + 319, p.y() + 279); // "Korvanta_Voice", after the sine source
    ASSERT_TRUE(TestEnvironment::waitFor([] {
        return QSettings(settingsPath(), QSettings::IniFormat).value("Korvanta/SelectedMicrophoneId").toString()
            == kVoiceSource;
    }, 5000)) << "the voice is the microphone";
    // The camera's preview sits in the corner where the recording bar will come: moved away.
    quint32 previewWindow = 0;
    for (const quint32 window : RecorderProcess::visibleWindows(QStringLiteral("^OkuWindowCamera$"), recorder.pid())) {
        const QRect r = RecorderProcess::geometry(window);
        if (RecorderProcess::isViewable(window) && r.width() >= 100 && r.width() < 500)
            previewWindow = window;
    }
    ASSERT_NE(previewWindow, 0u) << "the camera's live picture";
    const QPoint preview = RecorderProcess::geometry(previewWindow).center();
    xdo({"mousemove", QString::number(preview.x()), QString::number(preview.y())});
    QTest::qWait(200);
    xdo({"mousedown", "1"});
    for (int step = 1; step <= 10; ++step) {
        xdo({"mousemove", QString::number(preview.x() - step * (preview.x() - 300) / 10),
             QString::number(preview.y() - step * (preview.y() - 250) / 10)});
        QTest::qWait(30);
    }
    xdo({"mouseup", "1"});
    QTest::qWait(300);
    ASSERT_LT(RecorderProcess::geometry(previewWindow).center().x(), 1000) << "the preview was dragged";
    clickAt(p.x() + 249, p.y() + 109); // "Display"
    ASSERT_TRUE(waitForLog(QStringLiteral("Screen selection mode activated"), 10000));
    xdo({"mousemove", "2880", "700"});
    QTest::qWait(800);
    screenshot(QStringLiteral("02-display-picking"));
    startSounds();
    clickAt(2879, 553); // the second monitor's "Start Recording"
    QTest::qWait(1200);
    screenshot(QStringLiteral("02-countdown"));
    ASSERT_TRUE(waitForLog(QStringLiteral("[QML] startRecord 成功回调"), 15000));
    // The recording's clock, from its start; it stands while paused.
    QElapsedTimer sinceStart;
    sinceStart.start();

    // 3. About 8 s recorded: a pause and a resume from the bar inside the part that step 5
    // cuts away (2 s to 5 s), a dozen clicks on the counting window after it, then stop.
    const QRect bar = recorder.waitForRecordingBar();
    ASSERT_TRUE(bar.isValid()) << "the recording bar";
    double pausedMs = 0;
    double lateMs = 0;
    const auto recordedNow = [&] { return double(sinceStart.elapsed()) - pausedMs + lateMs; };
    const auto waitUntilRecorded = [&](double ms) {
        const double left = ms - recordedNow();
        if (left > 0)
            QTest::qWait(int(left));
    };
    const auto moveTo = [](int x, int y) { xdo({"mousemove", QString::number(x), QString::number(y)}); };
    moveTo(bar.x() + 140, bar.y() + 46);
    waitUntilRecorded(3200);
    const double pauseClickMs = recordedNow();
    xdo({"click", "1"}); // pause
    QElapsedTimer paused;
    paused.start();
    // The recorder stamps that click with its own clock (it opens a zoom step): the test's
    // clock follows the recorder's from here on.
    const QRegularExpression zoomStart(QStringLiteral("缩放开始\\(点击放大\\) ts= (\\d+)"));
    QRegularExpressionMatch stamped;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return (stamped = zoomStart.match(QString::fromUtf8(log()))).hasMatch(); },
                                         1200)) << "the pause click opened a zoom step";
    lateMs = stamped.captured(1).toDouble() - pauseClickMs;
    QTest::qWait(250);
    screenshot(QStringLiteral("03-paused"));
    QTest::qWait(int(std::max<qint64>(0, 1500 - paused.elapsed())));
    xdo({"click", "1"}); // resume
    pausedMs = double(paused.elapsed());
    const QList<QPoint> places = {{3400, 300}, {3500, 700}, {3300, 500}, {2300, 800}, {3600, 750}, {2400, 300}};
    for (int i = 0; i < 12; ++i) {
        moveTo(places[i % places.size()].x(), places[i % places.size()].y());
        waitUntilRecorded(3600 + i * 340);
        xdo({"click", "1"});
    }
    screenshot(QStringLiteral("03-recording"));
    moveTo(bar.x() + 353, bar.y() + 46);
    waitUntilRecorded(8000);
    xdo({"click", "1"}); // stop

    // 4. The editor on the new project; the start panel minimised.
    ASSERT_TRUE(waitForLog(QStringLiteral("Editor launched (detached)"), 20000)) << log().right(3000).constData();
    const QString text = QString::fromUtf8(log());
    const auto stopped = QRegularExpression(QStringLiteral("Recording stopped successfully: (\\S+\\.korvanta)")).match(text);
    ASSERT_TRUE(stopped.hasMatch());
    const QString project = stopped.captured(1);
    const auto launched = QRegularExpression(QStringLiteral("Editor launched \\(detached\\), path: \"[^\"]+\" PID: (\\d+)"))
                              .match(text);
    ASSERT_TRUE(launched.hasMatch());
    m_editorPid = launched.captured(1).toLongLong();
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return RecorderProcess::isMinimised(panel); }, 10000))
        << "the start panel is minimised";
    m_clicks.kill();
    m_speech.kill();

    // Laid out: the recording's slice drawn along the timeline to its end.
    const qint64 recorded = savedProject(project).value(QStringLiteral("duration")).toInteger();
    EditorWindow editor;
    ASSERT_TRUE(waitForEditor(recorded, &editor)) << "the editor shows the recording's slice";
    screenshot(QStringLiteral("04-editor"), QRect(0, 0, 1920, 1080));

    // 5. Cut at 2 s and 5 s with the split tool, delete the middle slice. Each slice is
    // rounded up to whole frames on export: the cuts lie within two frames of 2 s and 5 s, where
    // the two roundings add less than a frame together, so the file can be as long as the
    // slices within one frame.
    EXPECT_NEAR(double(recorded), 8000, 700) << "about 8 s recorded";
    const QList<Zoom> recordedZooms = savedZooms(project);
    ASSERT_FALSE(recordedZooms.isEmpty()) << "the clicks made zoom steps";
    EXPECT_GT(recordedZooms.first().start, 2100) << "the pause lies in the part cut away";
    EXPECT_LT(recordedZooms.first().start, 4900) << "the pause lies in the part cut away";
    const qint64 recordedEnd = savedSlices(project).value(0).end;
    const double frameMs = 1000.0 / 30;
    // 60.8 frames, and a fast slice 0.3 frames short of a whole number.
    const double firstCut = 2026;
    const double secondCut = double(recordedEnd) - 2 * (std::round((recordedEnd - 5000) / 2.0 / frameMs) * frameMs - 10);
    clickAt(editor.right(394), editor.toolBarY());
    for (const double ms : {firstCut, secondCut}) {
        xdo({"mousemove", QString::number(editor.xOf(ms, recorded) - 20), QString::number(editor.sliceY())});
        QTest::qWait(100);
        clickAt(editor.xOf(ms, recorded), editor.sliceY());
    }
    clickAt(editor.right(394), editor.toolBarY());
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return savedSlices(project).size() == 3; }, 5000));
    screenshot(QStringLiteral("05-cut"), QRect(0, 0, 1920, 1080));
    clickAt(editor.xOf(3500, recorded), editor.sliceY());
    clickAt(editor.right(163), editor.bottom(325)); // "Delete slice"
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return savedSlices(project).size() == 2; }, 5000));
    QList<Slice> slices = savedSlices(project);
    EXPECT_NEAR(slices[0].end, firstCut, 8) << "cut at 2 s";
    EXPECT_NEAR(slices[1].start, secondCut, 8) << "cut at 5 s";

    // The last slice at 2x.
    qint64 length = timelineLength(slices);
    clickAt(editor.xOf(length - 600, length), editor.sliceY());
    clickAt(editor.right(276), editor.r.y() + 162);
    ASSERT_TRUE(stepSliderTo([&] { return savedSlices(project).value(1).speed; }, 2.0, 0.1));
    slices = savedSlices(project);
    length = timelineLength(slices);
    screenshot(QStringLiteral("05-speed"), QRect(0, 0, 1920, 1080));

    // A zoom step's level raised by 0.5, and one added in the widest gap.
    QList<Zoom> zooms = savedZooms(project);
    ASSERT_FALSE(zooms.isEmpty()) << "the clicks made zoom steps";
    const Zoom first = zooms.first();
    clickAt(editor.xOf((first.start + first.end) / 2, length), editor.zoomY());
    clickAt(editor.right(256), editor.r.y() + 198);
    ASSERT_TRUE(stepSliderTo([&] { return savedZooms(project).value(0).level; }, first.level + 0.5, 0.1));
    qint64 gapStart = 0;
    qint64 gapLength = 0;
    qint64 covered = 0;
    for (const Zoom& zoom : savedZooms(project) + QList<Zoom>{{length, length, 0}}) {
        if (zoom.start - covered > gapLength) {
            gapStart = covered;
            gapLength = zoom.start - covered;
        }
        covered = std::max(covered, zoom.end);
    }
    ASSERT_GE(gapLength, 2000) << "room for another zoom step";
    const int zoomCount = int(savedZooms(project).size());
    xdo({"mousemove", QString::number(editor.xOf(gapStart + gapLength / 2, length) - 15), QString::number(editor.zoomY())});
    QTest::qWait(300);
    clickAt(editor.xOf(gapStart + gapLength / 2, length), editor.zoomY());
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return savedZooms(project).size() == zoomCount + 1; }, 5000));
    screenshot(QStringLiteral("05-zoom"), QRect(0, 0, 1920, 1080));

    // The camera at the top left, mirrored.
    editor.tab(2);
    clickAt(editor.right(257), editor.r.y() + 163);
    clickAt(editor.right(45), editor.r.y() + 484);
    const auto cameraLayer = [&] {
        for (const QJsonValue& layer : savedProject(project).value(QStringLiteral("initialLayers")).toArray()) {
            if (layer.toObject().value(QStringLiteral("layerType")).toInt() == 1)
                return layer.toObject();
        }
        return QJsonObject();
    };
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        return cameraLayer().value(QStringLiteral("cameraPosType")).toInt() == 0
            && cameraLayer().value(QStringLiteral("cameraMirror")).toBool();
    }, 5000));
    screenshot(QStringLiteral("05-camera"), QRect(0, 0, 1920, 1080));

    // A pink background, clearly apart from black (an undrawn margin) and from every colour of
    // the counting window, with padding 20.
    editor.tab(0);
    clickAt(editor.right(163), editor.r.y() + 113); // "Color"
    clickAt(editor.right(44), editor.r.y() + 196); // "#F7AFF1", the last swatch
    clickAt(editor.right(292), editor.r.y() + 264);
    ASSERT_TRUE(stepSliderTo([&] { return savedProject(project).value(QStringLiteral("canvasPadding")).toDouble(); },
                             20, 1));
    const QJsonObject background = savedProject(project).value(QStringLiteral("background")).toObject();
    ASSERT_EQ(background.value(QStringLiteral("type")).toInt(), 2);
    const QColor backgroundColour(background.value(QStringLiteral("backgroundColor")).toString());
    EXPECT_EQ(backgroundColour, QColor(QStringLiteral("#F7AFF1")));
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
    };
    EXPECT_GT(distance(backgroundColour, Qt::black), 200);
    for (int second = 0; second < SecondsColours::kCount; ++second)
        EXPECT_GT(distance(backgroundColour, SecondsColours::colour(second)), 100) << second;
    screenshot(QStringLiteral("05-background"), QRect(0, 0, 1920, 1080));

    // Cursor size 3 and another set.
    editor.tab(1);
    clickAt(editor.right(292), editor.r.y() + 145);
    ASSERT_TRUE(stepSliderTo([&] { return savedProject(project).value(QStringLiteral("cursorScale")).toDouble(); }, 3, 1));
    clickAt(editor.right(161), editor.r.y() + 218);
    ASSERT_TRUE(TestEnvironment::waitFor(
        [&] { return savedProject(project).value(QStringLiteral("cursorStyleId")).toString() != QStringLiteral("000"); },
        5000));
    const QString cursorSet = savedProject(project).value(QStringLiteral("cursorStyleId")).toString();
    screenshot(QStringLiteral("05-cursor"), QRect(0, 0, 1920, 1080));

    // Captions from the speech, with the model in the settings' model folder; the editor on
    // two processors meanwhile, as the speech recogniser takes one thread for each.
    ASSERT_TRUE(TestEnvironment::useTwoProcessorsIn(m_editorPid));
    editor.tab(3);
    screenshot(QStringLiteral("05-captions-page"), QRect(0, 0, 1920, 1080));
    clickAt(editor.right(163), editor.r.y() + 258); // "Generate"
    QTest::qWait(700);
    screenshot(QStringLiteral("05-captions-generating"), QRect(0, 0, 1920, 1080));
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        const QJsonObject subtitle = savedProject(project).value(QStringLiteral("subtitle")).toObject();
        return !subtitle.value(QStringLiteral("srtPath")).toString().isEmpty();
    }, 120000)) << "captions were generated";
    EXPECT_TRUE(TestEnvironment::useTwoProcessorsIn(m_editorPid, false));
    QTest::qWait(800);
    screenshot(QStringLiteral("05-captions"), QRect(0, 0, 1920, 1080));

    // Undo the cursor set and size, redo both.
    xdo({"mousemove", QString::number(editor.centre(0, -150).x()), QString::number(editor.centre(0, -150).y())});
    pressKey(QStringLiteral("ctrl+z"));
    pressKey(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const QJsonObject saved = savedProject(project);
        return saved.value(QStringLiteral("cursorStyleId")).toString() == QStringLiteral("000")
            && saved.value(QStringLiteral("cursorScale")).toDouble() < 3;
    }, 5000)) << "two undos take the cursor set and the last size step back";
    pressKey(QStringLiteral("ctrl+shift+z"));
    pressKey(QStringLiteral("ctrl+shift+z"));
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const QJsonObject saved = savedProject(project);
        return saved.value(QStringLiteral("cursorStyleId")).toString() == cursorSet
            && saved.value(QStringLiteral("cursorScale")).toDouble() == 3;
    }, 5000)) << "two redos bring them back";
    screenshot(QStringLiteral("05-undo-redo"), QRect(0, 0, 1920, 1080));

    // 6. Export at 720P and 30FPS.
    ASSERT_TRUE(openExportDialog(editor)) << "the export dialog";
    QString chosen;
    EXPECT_TRUE(choose720p30(editor, &chosen)) << "the dialog shows: " << chosen.toStdString();
    screenshot(QStringLiteral("06-export-dialog"), QRect(0, 0, 1920, 1080));
    startExport(editor);
    // The progress bar, caught at two moments: its blue along the bar's row, 15 px under the
    // middle of the window, 400 px long.
    const QRect row(editor.r.center().x() - 210, editor.r.center().y() + 15, 420, 1);
    QList<int> barLengths;
    QElapsedTimer exporting;
    exporting.start();
    while (exporting.elapsed() < 180000) {
        const QImage shot = grab(row);
        int blue = 0;
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, 0);
            blue += (c.blue() > 200 && c.red() < 120 && c.green() < 160) ? 1 : 0;
        }
        if (blue > 4 && blue < 390 && (barLengths.isEmpty() || blue > barLengths.last() + 10)) {
            barLengths.append(blue);
            screenshot(QStringLiteral("06-progress-%1").arg(barLengths.size()),
                       QRect(editor.r.center().x() - 280, editor.r.center().y() - 150, 560, 300));
        }
        if (QString::fromUtf8(log()).contains(QStringLiteral("onExportFinished:")))
            break;
        QTest::qWait(20);
    }
    // The dialog's result page, as read off the screen.
    QString shownText;
    EXPECT_TRUE(waitForExportSuccess(editor, &shownText)) << "the dialog shows: " << shownText.toStdString();
    const QPoint openFolder = editor.centre(-1, 96);
    screenshot(QStringLiteral("06-export-successful"), QRect(0, 0, 1920, 1080));
    EXPECT_GE(barLengths.size(), 2) << "the progress bar was seen moving";
    const QStringList exportedFiles = QDir(m_exported).entryList({QStringLiteral("*.mp4")}, QDir::Files);
    ASSERT_EQ(exportedFiles.size(), 1);
    const QString exported = m_exported + QLatin1Char('/') + exportedFiles.first();
    clickAt(openFolder.x(), openFolder.y());
    EXPECT_EQ(TestEnvironment::waitForLine(m_fileManager, 10000),
              QUrl::fromLocalFile(exported).toString().toUtf8() + "|")
        << "\"Open folder\" shows the file in the file manager";

    // 7. The file: streams, and as long as the slices at their speeds within one frame, in
    // pictures and in sound (each slice a whole number of frames, its last one rounded up).
    const MediaProbe probe = MediaProbe::probe(exported, true);
    const MediaProbe::Stream* video = probe.firstOfType(QStringLiteral("video"));
    const MediaProbe::Stream* audio = probe.firstOfType(QStringLiteral("audio"));
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(video->codecName, QStringLiteral("h264"));
    EXPECT_EQ(video->width, 1280);
    EXPECT_EQ(video->height, 720);
    EXPECT_EQ(video->frameRate, QStringLiteral("30/1"));
    EXPECT_EQ(audio->codecName, QStringLiteral("aac"));
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 2);
    slices = savedSlices(project);
    ASSERT_EQ(slices.size(), 2);
    double expectedMs = 0;
    for (const Slice& s : slices)
        expectedMs += double(s.end - s.start) / s.speed;
    const QList<double> sources = sourceTimes(slices, 30);
    EXPECT_EQ(video->frameCount, sources.size());
    EXPECT_NEAR(video->frameCount * frameMs, expectedMs, frameMs) << "frames";
    EXPECT_NEAR(video->duration * 1000, expectedMs, frameMs) << "the video stream";
    EXPECT_NEAR(probe.duration * 1000, expectedMs, frameMs) << "the file";
    EXPECT_NEAR(audio->duration * 1000, expectedMs, frameMs) << "the sound stream";

    DecodedVideo file;
    ASSERT_TRUE(file.load(exported, true));
    ASSERT_EQ(file.frameCount(), sources.size());
    EXPECT_NEAR(file.sound().size() * 1000.0 / file.sampleRate(), expectedMs, frameMs) << "the decoded sound";
    // The frames this step looks at, kept as pictures.
    std::set<int> looked;

    // Which second of the counting window each exported frame shows, and each recorded one.
    RecordMetadata metadata;
    ASSERT_TRUE(metadata.load(project));
    DecodedVideo recording;
    ASSERT_TRUE(recording.load(screenVideoPath(metadata), false));
    QList<double> recordedTimes;
    for (int i = 0; i < recording.frameCount(); ++i)
        recordedTimes.append(recording.frameMs(i));
    const QList<int> recordedSeconds = secondsShown(recording);
    const QList<int> shown = secondsShown(file);
    const int firstFast = int(std::ceil(30 * double(qint64(double(slices[0].end - slices[0].start))) / 1000.0));
    ASSERT_LT(firstFast, file.frameCount());
    looked.insert({0, firstFast - 1, firstFast, file.frameCount() - 1});

    // Only the kept seconds, in order: each exported frame shows the second of a recorded
    // picture next to its source time (the last one at or before it, or the next).
    int unknown = 0;
    int wrong = 0;
    for (int f = 0; f < file.frameCount(); ++f) {
        const int after = int(std::lower_bound(recordedTimes.begin(), recordedTimes.end(), sources[f]) - recordedTimes.begin());
        const int before = after < recordedTimes.size() && recordedTimes[after] == sources[f] ? after : std::max(0, after - 1);
        const QList<int> near = {recordedSeconds[before], recordedSeconds[std::min(after, int(recordedTimes.size()) - 1)]};
        if (shown[f] < 0 || near.contains(-1)) {
            ++unknown;
            continue;
        }
        if (!near.contains(shown[f]) && ++wrong <= 5) {
            ADD_FAILURE() << "frame " << f << " (recorded " << sources[f] << " ms) shows second " << shown[f]
                          << ", the recording " << near[0] << " or " << near[1];
            looked.insert(f);
        }
    }
    EXPECT_EQ(wrong, 0) << "frames showing another second than the recording there";
    EXPECT_LT(unknown, file.frameCount() / 10) << "frames whose second could not be told";
    EXPECT_EQ(shown.first(), recordedSeconds.first()) << "the export starts on the recording's first second";

    // The counting window's clock against recording time in each kept part, from the recording
    // and from the export: the seconds run one a second, and the jump at the cut is the part
    // removed, three recorded seconds and the pause.
    const double frameGap = [&] {
        double gap = frameMs;
        for (int i = 1; i < recording.frameCount(); ++i) {
            if (recordedTimes[i] <= slices[0].end || recordedTimes[i - 1] >= slices[1].start)
                gap = std::max(gap, recordedTimes[i] - recordedTimes[i - 1]);
        }
        return gap;
    }();
    const auto inFirst = [&](double ms) { return ms <= slices[0].end; };
    const auto inSecond = [&](double ms) { return ms >= slices[1].start; };
    const ClockOffset recordedBefore = clockOffset(recordedTimes, recordedSeconds, inFirst);
    const ClockOffset recordedAfter = clockOffset(recordedTimes, recordedSeconds, inSecond);
    // An exported frame shows the first recorded picture past its source time less half the
    // recording's average frame interval (the nearest one where frames are even), so its clock
    // is read at that picture's time: a slow machine's longer frame gaps would otherwise shift
    // the exported clock by up to half a gap.
    const double halfMs = recordedTimes.size() > 1
        ? (recordedTimes.last() - recordedTimes.first()) / (recordedTimes.size() - 1) / 2 : 0;
    QList<double> shownTimes;
    for (const double source : sources) {
        const auto shownAt = std::upper_bound(recordedTimes.begin(), recordedTimes.end(), source - halfMs);
        shownTimes.append(shownAt == recordedTimes.end() ? recordedTimes.last() : *shownAt);
    }
    const ClockOffset exportedBefore = clockOffset(shownTimes.mid(0, firstFast), shown.mid(0, firstFast), inFirst);
    const ClockOffset exportedAfter = clockOffset(shownTimes, shown, inSecond);
    for (const ClockOffset* offset : {&recordedBefore, &recordedAfter, &exportedBefore, &exportedAfter})
        EXPECT_GT(offset->changes, 0) << "a kept part shows its seconds change";
    EXPECT_TRUE(recordedBefore.consistent() && recordedAfter.consistent())
        << "the recording counts one second a second: " << recordedBefore.lo << ".." << recordedBefore.hi << ", "
        << recordedAfter.lo << ".." << recordedAfter.hi;
    EXPECT_TRUE(exportedBefore.agrees(recordedBefore)) << "the first kept part is the recording's";
    EXPECT_TRUE(exportedAfter.agrees(recordedAfter)) << "the second kept part is the recording's";
    // The second part's clock stands ahead by the pause: the window counted on meanwhile.
    const double pauseLow = std::max(exportedAfter.lo, recordedAfter.lo) - std::min(exportedBefore.hi, recordedBefore.hi);
    const double pauseHigh = std::min(exportedAfter.hi, recordedAfter.hi) - std::max(exportedBefore.lo, recordedBefore.lo);
    EXPECT_GE(pausedMs, pauseLow - kClickLatencyMs) << "the jump at the cut: " << slices[1].start - slices[0].end
                                                     << " ms recorded and a pause of " << pausedMs << " ms";
    EXPECT_LE(pausedMs, pauseHigh + kClickLatencyMs) << "the jump at the cut: " << slices[1].start - slices[0].end
                                                      << " ms recorded and a pause of " << pausedMs << " ms";
    // The pace on screen: a second every second at 1x, every half second at 2x.
    QList<double> changesA, changesB;
    for (int f = 1; f < file.frameCount(); ++f) {
        if (shown[f] >= 0 && shown[f - 1] >= 0 && shown[f] != shown[f - 1] && f != firstFast)
            (f < firstFast ? changesA : changesB).append(file.frameMs(f));
    }
    const double paceSlack = frameMs + frameGap + kClockSlackMs;
    for (int i = 1; i < changesA.size(); ++i)
        EXPECT_NEAR(changesA[i] - changesA[i - 1], 1000, paceSlack) << "1x";
    ASSERT_GE(changesB.size(), 2) << "the 2x part shows several seconds";
    for (int i = 1; i < changesB.size(); ++i)
        EXPECT_NEAR(changesB[i] - changesB[i - 1], 500, paceSlack / 2) << "2x: twice the pace";
    for (const double ms : changesB)
        looked.insert(int(std::lround(ms / frameMs)));

    // The camera at the top left, mirrored: its white band on the right.
    for (const int f : {5, file.frameCount() / 2, file.frameCount() - 5}) {
        looked.insert(f);
        const QImage& picture = file.frame(f);
        double whiteX = 0, blueX = 0;
        int whites = 0, blues = 0;
        for (int y = 0; y < picture.height() / 3; ++y) {
            for (int x = 0; x < picture.width() / 3; ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c.red() > 215 && c.green() > 215 && c.blue() > 215) {
                    whiteX += x;
                    ++whites;
                } else if (std::abs(c.red() - 0x33) < 30 && std::abs(c.green() - 0x66) < 30 && std::abs(c.blue() - 0xcc) < 30) {
                    blueX += x;
                    ++blues;
                }
            }
        }
        ASSERT_GT(blues, 20) << "frame " << f << ": the camera at the top left";
        ASSERT_GT(whites, 5) << "frame " << f;
        EXPECT_GT(whiteX / whites, blueX / blues) << "frame " << f << ": mirrored";
    }

    // The background's colour in the padding.
    for (const int f : {0, file.frameCount() / 2, file.frameCount() - 1}) {
        looked.insert(f);
        for (const QRectF& area : {QRectF(0.01, 0.5, 0.03, 0.05), QRectF(0.96, 0.5, 0.03, 0.05), QRectF(0.5, 0.95, 0.05, 0.03)}) {
            const QColor c = file.meanColour(f, area);
            EXPECT_NEAR(c.red(), backgroundColour.red(), 12) << "frame " << f;
            EXPECT_NEAR(c.green(), backgroundColour.green(), 12) << "frame " << f;
            EXPECT_NEAR(c.blue(), backgroundColour.blue(), 12) << "frame " << f;
        }
    }

    // Captions only within their cues' mapped times: the box is a half-dark veil at the bottom
    // middle, over the second's colour (neither the number's black nor the text's white).
    SubtitleParser parser;
    ASSERT_TRUE(parser.loadFromFile(savedProject(project).value(QStringLiteral("subtitle")).toObject()
                                        .value(QStringLiteral("srtPath")).toString()));
    ASSERT_FALSE(parser.entries().isEmpty());
    const auto inCue = [&](double ms, double margin) {
        for (const SubtitleEntry& cue : parser.entries()) {
            for (double t = cue.startMs; t < cue.endMs; t += 10) {
                const double mapped = outputMsOf(slices, t);
                if (mapped >= 0 && std::abs(mapped - ms) <= margin)
                    return true;
            }
        }
        return false;
    };
    int captioned = 0;
    for (int f = 0; f < file.frameCount(); ++f) {
        if (shown[f] < 0)
            continue;
        const QColor plain = SecondsColours::colour(shown[f]);
        const QImage& picture = file.frame(f);
        const QRect area(qRound(0.46 * picture.width()), qRound(0.80 * picture.height()), qRound(0.08 * picture.width()),
                         qRound(0.07 * picture.height()));
        int veiled = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                veiled += std::abs(c.red() - plain.red() / 2) < 25 && std::abs(c.green() - plain.green() / 2) < 25
                    && std::abs(c.blue() - plain.blue() / 2) < 25;
            }
        }
        if (veiled * 5 >= area.width() * area.height()) {
            if (++captioned == 1)
                looked.insert(f);
            EXPECT_TRUE(inCue(file.frameMs(f), 40)) << "frame " << f << ": a caption outside every cue";
        }
    }
    EXPECT_GT(captioned, 0) << "captions were drawn";

    // The clicks of the computer's sound where the cuts and the speed put them.
    int channels = 0;
    const QList<float> recordedSound = MediaProbe::decodeAudio(metadata.audioPath(), &channels);
    ASSERT_GT(channels, 0);
    const QList<double> recordedClicks = clickOnsets(ToneAnalysis::monoSamples(recordedSound, channels), 48000, kClickHz);
    const QList<double> exportedClicks = clickOnsets(file.sound(), file.sampleRate(), kClickHz);
    // A click whose start was cut away may still sound from where its slice begins, or one
    // may be cut off by the end: those may be heard; the ones kept whole must be.
    QList<double> expected, possible;
    for (const double at : recordedClicks) {
        const double mapped = outputMsOf(slices, at);
        if (mapped >= 20 && mapped < timelineLength(slices) - 40)
            expected.append(mapped);
        for (const Slice& slice : slices) {
            const double from = std::max(at, double(slice.start));
            if (from < std::min(at + kClickMs, double(slice.end)))
                possible.append(outputMsOf(slices, from));
        }
    }
    ASSERT_GE(expected.size(), 3) << "clicks in the kept parts";
    const auto nearest = [](const QList<double>& times, double at) {
        double distance = 1e9;
        for (const double t : times)
            distance = std::min(distance, std::abs(t - at));
        return distance;
    };
    for (const double at : expected)
        EXPECT_LE(nearest(exportedClicks, at), 40) << "a click expected at " << at << " ms";
    for (const double heard : exportedClicks)
        EXPECT_LE(nearest(possible, heard), 40) << "a click heard at " << heard << " ms, where none was kept";

    for (const int f : looked) {
        if (f >= 0 && f < file.frameCount())
            saveFrame(QStringLiteral("07-frame-%1").arg(f, 3, 10, QLatin1Char('0')), file.frame(f));
    }

    if (m_editorPid > 0)
        ::kill(pid_t(m_editorPid), SIGTERM);
    m_editorPid = 0;
    ASSERT_TRUE(recorder.chooseTrayEntry(1));
    EXPECT_EQ(recorder.waitForExit(15000), 0);
}

} // namespace
