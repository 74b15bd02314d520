// The whole road on the headless Wayland desktop, through the real programs as a person drives
// them (xdotool over Xwayland): the recorder records HEADLESS-1 over a Wayland-native moving
// picture whose frames carry their numbers, with a tone on the computer's sound and clicks from
// the test's input-device stand-in, stops from the bar that waits on HEADLESS-2, and the editor
// exports it at 720p; the file's frames are matched to grim's screenshots taken while recording.
// Then the desktop's chooser: asked for the first recording only, and once more after the choice
// was dropped; and the cursor as a screen cast's metadata. Every step leaves a picture
// in the build tree's tests/screenshots/wayland-road-*.png.
#include "DecodedVideo.h"
#include "ImageDifference.h"
#include "InputEventFifo.h"
#include "MediaProbe.h"
#include "RecorderProcess.h"
#include "RoadSteps.h"
#include "TestEnvironment.h"
#include "ToneAnalysis.h"
#include "WaylandPicture.h"
#include "WaylandSession.h"
#include "PipeWireTestServer.h"
#include "PipeWireTestSource.h"
#include "TestPortal.h"
#include "capture/PixelBuffer.h"
#include "capture/ScreenCapture.h"
#include "capture/linux/RestoreTokenStore.h"
#include "compose/ComposerConfig.h"
#include "compose/GPUFrame.h"
#include "compose/LayerComposeInfo.h"
#include "compose/VideoComposer.h"
#include "project/MouseTrackCodes.h"
#include "project/MouseTrackReader.h"
#include "project/RecordMetadata.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <linux/input.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <memory>

// Last: Xlib's macros must meet no other header.
#include <X11/Xcursor/Xcursor.h>

namespace {

using namespace Road;

const QString kRecorded = QStringLiteral("HEADLESS-1");
const QString kOther = QStringLiteral("HEADLESS-2");
// Not the test microphone's 1000 Hz: the tone must come from the computer's sound.
constexpr double kToneHz = 600;
// Half the exported file's rate: each numbered picture lasts two of its frames, so a screenshot's
// picture is in the file even where the screen cast delivers a frame late (as under the
// sanitizers, where the three screenshots' pictures each fell between two recorded frames).
constexpr int kPictureRate = 15;

// The main window's places from its top-left, its panel 20 px in.
const QPoint kDisplayButton(249, 109);
const QPoint kBarStop(358, 48);

struct Shot
{
    qint64 number = -1; // the picture's frame number
    QImage image;
};

// Means of 8 x 8 blocks of both pictures (the same size) more than `tolerance` apart in any
// channel, as a share of the blocks: coding and scaling blur edges, not areas.
double differingBlocks(const QImage& a, const QImage& b, int tolerance)
{
    const auto mean = [](const QImage& image, int bx, int by) {
        int r = 0, g = 0, bl = 0;
        for (int y = by * 8; y < by * 8 + 8; ++y)
            for (int x = bx * 8; x < bx * 8 + 8; ++x) {
                const QRgb p = image.pixel(x, y);
                r += qRed(p), g += qGreen(p), bl += qBlue(p);
            }
        return std::array<int, 3>{r / 64, g / 64, bl / 64};
    };
    int blocks = 0, differing = 0;
    for (int by = 0; by < a.height() / 8; ++by)
        for (int bx = 0; bx < a.width() / 8; ++bx) {
            const auto ma = mean(a, bx, by), mb = mean(b, bx, by);
            ++blocks;
            for (int c = 0; c < 3; ++c)
                if (std::abs(ma[c] - mb[c]) > tolerance) {
                    ++differing;
                    break;
                }
        }
    return blocks ? double(differing) / blocks : 1.0;
}

// A cursor of the Adwaita theme as libXcursor reads it, as a desktop sends its bitmap.
PipeWireTestSource::Cursor themeCursor(const char* name, const QPoint& position)
{
    PipeWireTestSource::Cursor cursor;
    cursor.position = position;
    if (XcursorImages* images = XcursorLibraryLoadImages(name, "Adwaita", 24)) {
        const XcursorImage* image = images->images[0];
        cursor.bitmap = QImage(reinterpret_cast<const uchar*>(image->pixels), int(image->width), int(image->height),
                               QImage::Format_ARGB32_Premultiplied)
                            .copy();
        cursor.hotspot = QPoint(int(image->xhot), int(image->yhot));
        XcursorImagesDestroy(images);
    }
    return cursor;
}

// The project's screen composed at a moment over a picture of one colour, by the processor's
// compositor as the editor's preview and export compose it; with the cursor drawn where the
// project draws one, or switched off.
QImage composedScreen(const QString& projectPath, qint64 ms, bool renderMouse)
{
    ComposerConfig config;
    config.metadata = QSharedPointer<RecordMetadata>::create();
    if (!config.metadata->load(projectPath))
        return {};
    config.metadata->modifyRenderMouse(renderMouse);
    config.composeMode = 0;
    VideoComposer composer;
    if (!composer.init(config))
        return {};
    auto layer = std::make_shared<LayerComposeInfo>();
    layer->snapshot = config.metadata->initialLayers().first();
    PixelBuffer* buffer = PixelBuffer::create(PixelBuffer::Format::BGRA8, 960, 540);
    for (int y = 0; y < 540; ++y)
        std::fill_n(reinterpret_cast<quint32*>(buffer->planeData(0) + y * buffer->planeStride(0)), 960, 0xff5a8cc8u);
    layer->frame = GPUFrame::createFromPixelBuffer(buffer, 960, 540);
    buffer->release();
    QImage image;
    if (GPUFrame* frame = composer.composeOneFrame(ms, ms, {layer}, false, false))
        composer.downloadFrameToQImage(frame, image);
    return image;
}

class WaylandRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KORVANTA_SKIP_WITHOUT_WAYLAND(m_session);
        setView({QStringLiteral("wayland-road-"), [this](const QRect& area) { return m_session.screenshot(area); }});
        m_exported = QDir::homePath() + QStringLiteral("/Videos/Exported");
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue("Record/recordingCountdown", 3);
        settings.setValue("Record/outputDir", QDir::homePath() + QStringLiteral("/Videos/Korvanta"));
        settings.setValue("Record/exportedDir", m_exported);
        settings.sync();
        // A first run: no choice kept, so the first recording asks the chooser, and the
        // computer's sound is on before the screen was ever granted.
        for (QScreen* screen : QGuiApplication::screens())
            RestoreTokenStore::forget(RestoreTokenStore::displayKey(screen->name()));
        ASSERT_TRUE(m_devices.isValid());
        m_mouse = std::make_unique<InputEventFifo>(m_devices.path(), 0);
        ASSERT_TRUE(m_mouse->isOpen());
        m_logStart = TestEnvironment::readFile(RecorderProcess::todaysLog()).size();
    }

    void TearDown() override
    {
        for (const qint64 editor : launchedEditors())
            ::kill(pid_t(editor), SIGTERM);
    }

    QString log() const
    {
        return QString::fromUtf8(TestEnvironment::readFile(RecorderProcess::todaysLog()).mid(m_logStart));
    }
    bool waitForLog(const QString& text, int timeoutMs) const
    {
        return TestEnvironment::waitFor([&] { return log().contains(text); }, timeoutMs);
    }
    int logCount(const QString& text) const { return int(log().count(text)); }
    QList<qint64> launchedEditors() const { return RecorderProcess::launchedEditors(log()); }
    QString lastProject() const
    {
        QString project;
        const QRegularExpression stopped(QStringLiteral("Recording stopped successfully: (\\S+\\.korvanta)"));
        for (const auto& match : stopped.globalMatch(log()))
            project = match.captured(1);
        return project;
    }

    // The recorder in the desktop's session, choosing its window platform itself, with the
    // test's input devices; its main window's place once shown.
    QRect startRecorder(RecorderProcess& recorder, const QStringList& environment = {})
    {
        EXPECT_TRUE(recorder.start({}, QStringList{QStringLiteral("QT_QPA_PLATFORM="),
                                                   QStringLiteral("KORVANTA_TEST_INPUT_DEVICES=") + m_devices.path()}
                                           + environment));
        const quint32 window = recorder.waitForWindow(QStringLiteral("Korvanta"));
        EXPECT_NE(window, 0u);
        QRect panel;
        EXPECT_TRUE(TestEnvironment::waitFor([&] {
            panel = RecorderProcess::geometry(window);
            // Xwayland says 0,0 until sway has placed the floating window.
            return panel.width() == 720 && RecorderProcess::isViewable(window) && !panel.topLeft().isNull();
        }, 10000));
        return panel;
    }

    // "Display", then the start button of the recorded output's picking window; true once the
    // recording started.
    bool recordDisplay(const QRect& panel, bool screenshots)
    {
        const int started = logCount(QStringLiteral("[QML] startRecord 成功回调"));
        clickAt(panel.x() + kDisplayButton.x(), panel.y() + kDisplayButton.y());
        if (!waitForLog(QStringLiteral("Screen selection mode activated"), 10000))
            return false;
        // A picking window on each output, at its place.
        QList<QRect> picking;
        TestEnvironment::waitFor([&] {
            picking.clear();
            for (const quint32 window : RecorderProcess::visibleWindows(QStringLiteral("^PendralExcludeWnd$")))
                picking << RecorderProcess::geometry(window);
            return picking.size() == 2;
        }, 10000);
        EXPECT_TRUE(picking.contains(m_session.outputGeometry(kRecorded)) && picking.contains(m_session.outputGeometry(kOther)))
            << "picking windows at " << QDebug::toString(picking).toStdString();
        // The start button shows while the pointer is over the output.
        xdo({QStringLiteral("mousemove"), QStringLiteral("960"), QStringLiteral("700")});
        QTest::qWait(800);
        if (screenshots)
            screenshot(QStringLiteral("02-display-picking"));
        clickAt(960, 553);
        if (screenshots) {
            QTest::qWait(1000);
            screenshot(QStringLiteral("02-countdown"));
        }
        return TestEnvironment::waitFor(
            [&] { return logCount(QStringLiteral("[QML] startRecord 成功回调")) > started; }, 20000);
    }

    // The bar's stop, and the project the stop saved.
    QString stopFromBar(const QRect& bar)
    {
        const int launched = logCount(QStringLiteral("Editor launched (detached)"));
        clickAt(bar.x() + kBarStop.x(), bar.y() + kBarStop.y());
        if (!TestEnvironment::waitFor(
                [&] { return logCount(QStringLiteral("Editor launched (detached)")) > launched; }, 20000))
            return QString();
        return lastProject();
    }

    // A press and release of the left button on the test's mouse, where the pointer now is.
    bool clickThroughDevice(const QPoint& at)
    {
        xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        QTest::qWait(150);
        return m_mouse->write(InputEventFifo::click(BTN_LEFT, 1) + InputEventFifo::click(BTN_LEFT, 0));
    }

    // The project's mouse track; empty when it could not be read.
    static QList<MouseTrack::MouseTrackPoint> trackOf(const QString& project)
    {
        MouseTrack::MouseTrackReader reader;
        const auto track = reader.read(savedProject(project).value(QStringLiteral("mouseTrackPaths")).toObject().begin()->toString());
        return track ? QList<MouseTrack::MouseTrackPoint>(track->points.begin(), track->points.end())
                     : QList<MouseTrack::MouseTrackPoint>();
    }

    const WaylandSession m_session;
    QTemporaryDir m_devices;
    std::unique_ptr<InputEventFifo> m_mouse;
    QString m_exported;
    qsizetype m_logStart = 0;
};

TEST_F(WaylandRoad, DisplayOverAWaylandPictureToAnExportedVideo)
{
    WaylandPicture picture(m_session);
    ASSERT_TRUE(picture.showNumbered(kRecorded, kPictureRate));
    ASSERT_TRUE(m_session.setChooserAnswer(kRecorded));
    const int chooserBefore = m_session.chooserCalls();
    QProcess tone;
    tone.start(TestEnvironment::helperPath(QStringLiteral("korvanta_toneplayer")), {QString::number(kToneHz) + QStringLiteral(":0:60")});
    ASSERT_TRUE(tone.waitForStarted());

    // 1. The main window; Display on HEADLESS-1, after the countdown.
    RecorderProcess recorder;
    const QRect panel = startRecorder(recorder);
    ASSERT_TRUE(panel.isValid());
    // Mapped is not yet shown: the desktop shows the window with its first drawn frame, which
    // is mostly white.
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const QImage shot = m_session.screenshot(panel);
        int white = 0, all = 0;
        for (int y = 0; y < shot.height(); y += 4) {
            for (int x = 0; x < shot.width(); x += 4, ++all) {
                const QRgb pixel = shot.pixel(x, y);
                white += qRed(pixel) > 225 && qGreen(pixel) > 225 && qBlue(pixel) > 225;
            }
        }
        return all > 0 && white * 2 > all;
    }, 15000)) << "the main window drawn on the desktop";
    screenshot(QStringLiteral("01-main-window"));
    ASSERT_TRUE(recordDisplay(panel, true)) << log().right(3000).toStdString();
    QElapsedTimer sinceStart;
    sinceStart.start();
    EXPECT_EQ(m_session.chooserCalls(), chooserBefore + 1) << "the first recording asks the desktop's chooser";

    // 2. The bar waits on the other output, out of the recorded picture.
    const QRect bar = recorder.waitForRecordingBar();
    ASSERT_TRUE(bar.isValid()) << "the recording bar";
    EXPECT_TRUE(m_session.outputGeometry(kOther).contains(bar)) << "the bar at " << bar.x() << "," << bar.y();
    // Shown there: its place no longer the empty desktop's one colour.
    const QColor desktop = screenColour(m_session.outputGeometry(kOther).bottomRight());
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const QImage shown = grab(bar);
        int other = 0;
        for (int y = 0; y < shown.height(); y += 2)
            for (int x = 0; x < shown.width(); x += 2)
                other += shown.pixelColor(x, y) != desktop;
        return other * 4 > shown.width() * shown.height() / 4;
    }, 5000)) << "the bar drawn on " << kOther.toStdString();
    screenshot(QStringLiteral("03-recording-bar"));
    const auto waitUntil = [&](qint64 ms) { QTest::qWait(int(std::max<qint64>(0, ms - sinceStart.elapsed()))); };

    // 3. Screenshots of the recorded output while nothing zooms; then two clicks through the
    // input device, more than a zoom step apart; stopped after 10 s.
    QList<Shot> shots;
    for (const qint64 at : {1200, 2400, 3600}) {
        waitUntil(at);
        Shot shot;
        shot.image = m_session.screenshot(kRecorded);
        ASSERT_FALSE(shot.image.isNull());
        shot.number = WaylandPicture::numberShown(shot.image, shot.image.rect()).value_or(-1);
        EXPECT_GE(shot.number, 0) << "grim's screenshot at " << at << " ms shows a frame number";
        shots << shot;
    }
    shots.first().image.save(qEnvironmentVariable("KORVANTA_BUILD_DIR")
                             + QStringLiteral("/tests/screenshots/wayland-road-03-recorded-output.png"));
    const QList<QPoint> clicked = {{1400, 300}, {700, 850}};
    QList<qint64> clickedAt;
    waitUntil(4800);
    ASSERT_TRUE(clickThroughDevice(clicked[0]));
    clickedAt << sinceStart.elapsed();
    waitUntil(8600);
    ASSERT_TRUE(clickThroughDevice(clicked[1]));
    clickedAt << sinceStart.elapsed();
    waitUntil(10000);
    const QString project = stopFromBar(bar);
    ASSERT_FALSE(project.isEmpty()) << log().right(3000).toStdString();
    tone.kill();
    tone.waitForFinished();
    picture.end();

    // 4. The editor over the first output; the clicks' zoom steps on its timeline.
    const qint64 recorded = savedProject(project).value(QStringLiteral("duration")).toInteger();
    EXPECT_NEAR(double(recorded), 10000, 1000) << "about 10 s recorded";
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        return !RecorderProcess::visibleWindows(QStringLiteral("^Korvanta Editor$")).isEmpty();
    }, 30000));
    // The size of the output, as a person would drag it (sway has no maximised state for X11
    // windows, and a full-screen one would cover its own dialogs' input), once sway manages it.
    const QString editorWindow = QStringLiteral("[title=\"^Korvanta Editor$\"]");
    const QRect output = m_session.outputGeometry(kRecorded);
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        return m_session.swaymsg({editorWindow, QStringLiteral("resize"), QStringLiteral("set"), QStringLiteral("width"),
                                  QStringLiteral("%1 px").arg(output.width()), QStringLiteral("height"),
                                  QStringLiteral("%1 px").arg(output.height())})
                == 0
            && m_session.swaymsg({editorWindow, QStringLiteral("move"), QStringLiteral("position"),
                                  QString::number(output.x()), QString::number(output.y())})
                == 0;
    }, 10000));
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const QList<quint32> windows = RecorderProcess::visibleWindows(QStringLiteral("^Korvanta Editor$"));
        return !windows.isEmpty() && RecorderProcess::geometry(windows.first()) == output;
    }, 10000)) << "the editor over the output";
    EditorWindow editor;
    editor.visibleTimelines = 2; // no camera
    ASSERT_TRUE(waitForEditor(recorded, &editor, QMargins(16, 16, 16, 16))) << "the editor shows the recording's slice";
    screenshot(QStringLiteral("04-editor"), m_session.outputGeometry(kRecorded));
    const QList<Zoom> zooms = savedZooms(project);
    ASSERT_EQ(zooms.size(), 2) << "a zoom step from each click";
    EXPECT_NEAR(double(zooms[1].start - zooms[0].start), double(clickedAt[1] - clickedAt[0]), 300);
    // Each zoom step drawn on its row, which is empty before the first.
    const auto drawnAt = [&](qint64 ms) {
        const QColor shown = screenColour(QPoint(editor.xOf(ms, recorded), editor.zoomY()));
        const QColor empty = screenColour(QPoint(editor.xOf(2000, recorded), editor.zoomY()));
        return std::abs(shown.red() - empty.red()) + std::abs(shown.green() - empty.green())
                   + std::abs(shown.blue() - empty.blue())
            > 60;
    };
    for (const Zoom& zoom : zooms)
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return drawnAt((zoom.start + std::min(zoom.end, recorded)) / 2); }, 5000))
            << "the zoom step from " << zoom.start << " ms drawn on the timeline";
    // The track has the presses where the pointer was.
    QList<QPoint> pressed;
    for (const MouseTrack::MouseTrackPoint& point : trackOf(project))
        if (point.eventType == MouseTrack::MouseEvent_Down)
            pressed << QPoint(int(point.x), int(point.y));
    EXPECT_EQ(pressed, clicked);
    // This portal draws the cursor into the picture: the project says so, and the editor's
    // compositor draws no second one where the track has the pointer.
    EXPECT_TRUE(savedProject(project).value(QStringLiteral("cursorInPicture")).toBool());
    const qint64 pressedMs = zooms[0].start;
    const QImage composed = composedScreen(project, pressedMs, true);
    ASSERT_FALSE(composed.isNull());
    EXPECT_EQ(ImageDifference::compare(composed, composedScreen(project, pressedMs, false), QRect(), 3).differingPixels, 0)
        << "no second cursor";

    // 5. Export at 720P and 30FPS.
    ASSERT_TRUE(openExportDialog(editor)) << "the export dialog";
    QString shown;
    ASSERT_TRUE(choose720p30(editor, &shown)) << "the dialog shows: " << shown.toStdString();
    screenshot(QStringLiteral("05-export-dialog"), m_session.outputGeometry(kRecorded));
    startExport(editor);
    ASSERT_TRUE(waitForLog(QStringLiteral("onExportFinished:"), 120000));
    EXPECT_TRUE(waitForExportSuccess(editor, &shown)) << "the dialog shows: " << shown.toStdString();
    screenshot(QStringLiteral("05-export-successful"), m_session.outputGeometry(kRecorded));
    const QStringList files = QDir(m_exported).entryList({QStringLiteral("*.mp4")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString exported = m_exported + QLatin1Char('/') + files.first();

    // 6. The file: 720p at 30 fps with its sound, as long as the recording.
    const MediaProbe probe = MediaProbe::probe(exported, true);
    const MediaProbe::Stream* video = probe.firstOfType(QStringLiteral("video"));
    const MediaProbe::Stream* audio = probe.firstOfType(QStringLiteral("audio"));
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(QSize(video->width, video->height), QSize(1280, 720));
    EXPECT_EQ(video->frameRate, QStringLiteral("30/1"));
    EXPECT_NEAR(probe.duration * 1000, double(recorded), 100);
    DecodedVideo file;
    ASSERT_TRUE(file.load(exported, true));
    EXPECT_GT(ToneAnalysis::windowedAmplitudeAt(file.sound(), kToneHz, file.sampleRate()), 0.05)
        << "the computer's sound: the tone";

    // The frames before the first zoom show the picture's numbers, in order; those grim saw
    // show what grim saw.
    const QRectF whole(0, 0, file.frame(0).width(), file.frame(0).height());
    qint64 previous = -1;
    int read = 0, unread = 0;
    for (int f = 0; f < file.frameCount() && file.frameMs(f) < zooms[0].start - 100; ++f) {
        const std::optional<qint64> number = WaylandPicture::numberShown(file.frame(f), whole);
        if (!number) {
            ++unread;
            continue;
        }
        ++read;
        EXPECT_GE(*number, previous) << "frame " << f;
        previous = *number;
    }
    EXPECT_LT(unread, read / 20) << read << " frames showed a number, " << unread << " none";
    // The recording takes the newest picture at each of its own frame times, so a picture that
    // grim saw may fall between two of them: its neighbour is there instead.
    int compared = 0;
    for (int i = 0; i < shots.size(); ++i) {
        const Shot& shot = shots[i];
        int match = -1, neighbour = -1;
        for (int f = 0; f < file.frameCount() && match < 0; ++f) {
            const std::optional<qint64> number = WaylandPicture::numberShown(file.frame(f), whole);
            if (number == shot.number)
                match = f;
            else if (number && std::abs(*number - shot.number) == 1)
                neighbour = f;
        }
        if (match < 0) {
            EXPECT_GE(neighbour, 0) << "an exported frame shows frame " << shot.number << " or its neighbour";
            continue;
        }
        ++compared;
        const QImage reference = shot.image.scaled(file.frame(match).size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                     .convertToFormat(file.frame(match).format());
        const double same = differingBlocks(file.frame(match), reference, 24);
        EXPECT_LT(same, 0.03) << "exported frame " << match << " against grim's screenshot of frame " << shot.number;
        const QImage other = shots[(i + 1) % shots.size()].image.scaled(reference.size(), Qt::IgnoreAspectRatio,
                                                                          Qt::SmoothTransformation)
                                 .convertToFormat(reference.format());
        EXPECT_GT(differingBlocks(file.frame(match), other, 24), same) << "another moment differs more";
        saveFrame(QStringLiteral("06-frame-%1").arg(match, 3, 10, QLatin1Char('0')), file.frame(match));
    }
    EXPECT_GT(compared, 0) << "no exported frame shows a picture that grim saw";

    for (const qint64 pid : launchedEditors())
        ::kill(pid_t(pid), SIGTERM);
}

// A second recording asks the desktop's chooser nothing; once the choice is dropped, the next
// asks once. ("Choose again" is the engine's forgetDisplayChoice, as the recorder's entry calls it.)
TEST_F(WaylandRoad, TheChooserIsAskedOnceUntilTheChoiceIsDropped)
{
    WaylandPicture plain(m_session);
    ASSERT_TRUE(plain.showColour(kRecorded, QColor(40, 120, 200), false));
    ASSERT_TRUE(m_session.setChooserAnswer(kRecorded));
    QSettings settings(settingsPath(), QSettings::IniFormat);
    settings.setValue("Record/recordingCountdown", 0);
    settings.sync();
    QScreen* recordedScreen = nullptr;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry() == m_session.outputGeometry(kRecorded))
            recordedScreen = screen;
    ASSERT_NE(recordedScreen, nullptr);

    const auto record = [&](int recordingMs) {
        RecorderProcess recorder;
        const QRect panel = startRecorder(recorder);
        if (!panel.isValid() || !recordDisplay(panel, false))
            return QString();
        const QRect bar = recorder.waitForRecordingBar();
        QTest::qWait(recordingMs);
        const QString project = bar.isValid() ? stopFromBar(bar) : QString();
        for (const qint64 editor : launchedEditors())
            ::kill(pid_t(editor), SIGTERM);
        return project;
    };
    const int before = m_session.chooserCalls();
    ASSERT_FALSE(record(1000).isEmpty());
    EXPECT_EQ(m_session.chooserCalls(), before + 1);
    // The chooser would now answer the other output: the kept choice must not ask it.
    ASSERT_TRUE(m_session.setChooserAnswer(kOther));
    const QString kept = record(1000);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(m_session.chooserCalls(), before + 1) << "the kept choice asks nothing";

    // The kept choice's output, not the one the chooser would have answered.
    const QString video = savedProject(kept).value(QStringLiteral("layerVideoPaths")).toObject().begin()->toString();
    const QList<QColor> colours = MediaProbe::decodeAreaColours(video, QRect(900, 500, 100, 80));
    ASSERT_FALSE(colours.isEmpty());
    EXPECT_NEAR(colours.last().blue(), 200, 12) << "the recorded output's colour";

    // Choose again: the next recording asks once more.
    ScreenCapture::forgetDisplayChoice(recordedScreen->name());
    ASSERT_TRUE(m_session.setChooserAnswer(kRecorded));
    ASSERT_FALSE(record(1000).isEmpty());
    EXPECT_EQ(m_session.chooserCalls(), before + 2);
}

// Through the test portal in place of the desktop's (a bus of its own, for the rest of this
// process: these tests come last), over a PipeWire source of the test's own: with cursor
// metadata the mouse track has the positions and shapes as sent and the editor draws the
// cursor. (Without metadata, the desktop's own portal above: the project's mark, no second cursor.)
class WaylandRoadCursor : public WaylandRoad
{
protected:
    void SetUp() override
    {
        WaylandRoad::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue("Record/recordingCountdown", 0);
        settings.sync();
        QString error;
        ASSERT_TRUE(m_server.start(&error)) << error.toStdString();
    }

    // A recording of HEADLESS-1 through the test portal; `during` sends what the stream shows
    // while it runs. The saved project.
    QString record(const std::function<void(PipeWireTestSource&)>& during)
    {
        PipeWireTestSource::Options options;
        options.size = m_session.outputGeometry(kRecorded).size();
        options.cursorMetadata = true;
        PipeWireTestSource source(options);
        QString error;
        EXPECT_TRUE(source.start(m_server.runtimeDir(), &error)) << error.toStdString();
        TestPortal::Offer offer;
        offer.pipewireRuntimeDir = m_server.runtimeDir();
        EXPECT_TRUE(m_portal.start(offer, &error)) << error.toStdString();
        m_portal.setStream(source.nodeId(), m_session.outputGeometry(kRecorded).topLeft(),
                           m_session.outputGeometry(kRecorded).size());
        RecorderProcess recorder;
        // The theme whose pictures tell the shapes.
        const QRect panel = startRecorder(recorder, {QStringLiteral("XCURSOR_THEME=Adwaita")});
        if (!panel.isValid() || !recordDisplay(panel, false))
            return QString();
        const QRect bar = recorder.waitForRecordingBar();
        during(source);
        const QString project = bar.isValid() ? stopFromBar(bar) : QString();
        for (const qint64 editor : launchedEditors())
            ::kill(pid_t(editor), SIGTERM);
        return project;
    }

    PipeWireTestServer m_server;
    TestPortal m_portal;
};

TEST_F(WaylandRoadCursor, CursorMetadataMakesTheMouseTrack)
{
    const QList<std::pair<PipeWireTestSource::Cursor, int>> sent = {
        {themeCursor("left_ptr", QPoint(500, 400)), MouseTrack::CursorType_Arrow},
        {themeCursor("hand2", QPoint(1300, 700)), MouseTrack::CursorType_Hand}};
    for (const auto& [cursor, code] : sent)
        ASSERT_FALSE(cursor.bitmap.isNull()) << code;
    const QString project = record([&](PipeWireTestSource& source) {
        for (const auto& [cursor, code] : sent) {
            source.setCursor(cursor);
            QElapsedTimer held;
            held.start();
            while (held.elapsed() < 1200) {
                source.pushColor(QColor(200, 140, 90));
                QTest::qWait(40);
            }
        }
    });
    ASSERT_FALSE(project.isEmpty()) << log().right(3000).toStdString();
    EXPECT_FALSE(savedProject(project).value(QStringLiteral("cursorInPicture")).toBool());

    // Once the stream told the pointer, every point is where it said, in order, and has the
    // shape it sent there (the sample taken as it changed may still carry the last one).
    QList<int> seen;
    QList<int> otherShapes(sent.size(), 0);
    qint64 handAt = -1;
    for (const MouseTrack::MouseTrackPoint& point : trackOf(project)) {
        const QPoint at(point.x, point.y);
        int index = -1;
        for (int i = 0; i < sent.size(); ++i)
            if (sent[i].first.position == at)
                index = i;
        if (index < 0) {
            EXPECT_TRUE(seen.isEmpty()) << "a point at " << at.x() << "," << at.y() << " after the stream told the pointer";
            continue;
        }
        otherShapes[index] += int(point.cursorType) != sent[index].second;
        if (seen.isEmpty() || seen.last() != index)
            seen << index;
        if (index == 1 && handAt < 0)
            handAt = qint64(point.t);
    }
    EXPECT_EQ(seen, (QList<int>{0, 1}));
    for (int i = 0; i < sent.size(); ++i)
        EXPECT_LE(otherShapes[i], i == 0 ? 0 : 1) << "points at " << sent[i].first.position.x() << ","
                                                  << sent[i].first.position.y() << " without the shape sent there";

    // The editor draws the cursor from that track.
    ASSERT_GE(handAt, 0);
    const QImage drawn = composedScreen(project, handAt + 300, true);
    const QImage off = composedScreen(project, handAt + 300, false);
    ASSERT_FALSE(drawn.isNull());
    ASSERT_FALSE(off.isNull());
    EXPECT_GT(ImageDifference::compare(drawn, off, QRect(), 40).differingPixels, 50) << "the cursor drawn";
    saveFrame(QStringLiteral("07-composed-cursor-from-metadata"), drawn);
}

} // namespace
