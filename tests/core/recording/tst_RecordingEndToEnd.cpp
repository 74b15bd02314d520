// A whole recording through KorvantaEngine on the test X server and PulseAudio: display 0
// with a green window and a magenta one that closes at a known time, a 440 Hz tone playing on
// the null sink as system sound, a 1000 Hz tone as microphone, three clicks and one pause.
#include "FetchedLists.h"
#include "JsCallbacks.h"
#include "recording/KorvantaEngine.h"
#include "MediaProbe.h"
#include "recording/ProjectResources.h"
#include "recording/RecordController.h"
#include "recording/RecordSession.h"
#include "TestEnvironment.h"
#include "TestTone.h"
#include "TestWindow.h"
#include "ToneAnalysis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kSystemHz = 440;
constexpr double kMicrophoneHz = 1000;

QJsonObject readObject(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The recording clock of the running session.
qint64 clockOf(const KorvantaEngine& engine)
{
    const RecordSession* session = engine.recordController()->session();
    return session ? session->currentTimestamp() : -1;
}

bool waitForClock(const KorvantaEngine& engine, qint64 ms)
{
    return TestEnvironment::waitFor([&] { return clockOf(engine) >= ms; }, 20000);
}

// The recording clock just before and just after a click of the pointer at that place. The
// event loop keeps running meanwhile, as it does for the user: frames and sound flow on.
std::pair<qint64, qint64> click(const KorvantaEngine& engine, int x, int y)
{
    const qint64 before = clockOf(engine);
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                                              QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(xdotool.exitCode(), 0);
    // The pointer tracker samples every 8 ms on this thread.
    QTest::qWait(100);
    return {before, clockOf(engine)};
}

// A microphone that delivers its sound as it is made, as real ones do, carrying a tone: a
// source remapped from the monitor of a sink of its own. (The server's sine source renders two
// seconds at a time, ahead of the clock, which a recording aligned to its clock cannot take.)
class TestMicrophone
{
public:
    static constexpr const char* kSource = "korvanta_e2e_microphone";

    explicit TestMicrophone(double frequencyHz)
        : m_tone(frequencyHz, 60)
    {
        const QString feed = QStringLiteral("korvanta_e2e_microphone_feed");
        m_modules << load({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + feed,
                           QStringLiteral("rate=48000"), QStringLiteral("channels=2")});
        m_modules << load({QStringLiteral("module-remap-source"), QStringLiteral("master=") + feed + QStringLiteral(".monitor"),
                           QStringLiteral("source_name=") + QString::fromLatin1(kSource)});
        m_playing = !m_modules.contains(QString()) && m_tone.play(feed);
    }
    ~TestMicrophone()
    {
        m_tone.stop();
        for (auto it = m_modules.crbegin(); it != m_modules.crend(); ++it) {
            if (!it->isEmpty())
                TestEnvironment::run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), *it});
        }
    }
    bool playing() const { return m_playing; }

private:
    static QString load(const QStringList& arguments)
    {
        QByteArray output;
        if (TestEnvironment::run(QStringLiteral("pactl"), QStringList {QStringLiteral("load-module")} + arguments, &output) != 0)
            return {};
        return QString::fromLatin1(output.trimmed());
    }

    TestTone m_tone;
    QStringList m_modules;
    bool m_playing = false;
};

bool near(const QColor& a, const QColor& b, int tolerance = 16)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

TestWindow::Options windowAt(const QRect& geometry, const QColor& colour)
{
    TestWindow::Options options;
    options.geometry = geometry;
    options.color = colour;
    options.overrideRedirect = true;
    return options;
}

struct Tones
{
    double own;
    double other;
};

Tones tonesOf(const QString& path, double ownHz, double otherHz)
{
    int channels = 0;
    const QList<float> samples = MediaProbe::decodeAudio(path, &channels);
    const std::vector<double> mono = ToneAnalysis::monoSamples(samples, channels);
    // The median 100 ms window: one window over the whole file would add the parts before and
    // after the pause with whatever phase the pause left between them, and could cancel out.
    return {ToneAnalysis::windowedAmplitudeAt(mono, ownHz, 48000, 0.5),
            ToneAnalysis::windowedAmplitudeAt(mono, otherHz, 48000, 0.5)};
}

} // namespace

TEST(RecordingEndToEnd, ScreenWithSystemSoundMicrophoneClicksAndPause)
{
    std::unique_ptr<TestWindow> catcher = TestWindow::showClickCatcher();
    ASSERT_TRUE(catcher);
    // On top of the catcher, away from the clicks: a green window for the whole recording,
    // and a magenta one over part of it that closes at a known time.
    const QColor green(0, 180, 0);
    const QColor magenta(220, 0, 220);
    TestWindow marker(windowAt(QRect(1300, 120, 400, 300), green));
    ASSERT_TRUE(marker.show());
    TestWindow flash(windowAt(QRect(1500, 220, 120, 120), magenta));
    ASSERT_TRUE(flash.show());
    TestTone tone(kSystemHz, 60);
    ASSERT_TRUE(tone.play(qEnvironmentVariable("KORVANTA_TEST_NULL_SINK")));
    TestMicrophone microphone(kMicrophoneHz);
    ASSERT_TRUE(microphone.playing());

    QTemporaryDir output;
    KorvantaEngine engine;
    ASSERT_TRUE(engine.isInitialized());
    engine.historyListModel()->setStoragePath(output.filePath(QStringLiteral("history")));
    engine.refreshAvailableMicrophones();
    ASSERT_TRUE(FetchedLists::settled(&engine));
    engine.microphoneListModel()->selectDeviceById(QString::fromLatin1(TestMicrophone::kSource));
    ASSERT_EQ(engine.microphoneListModel()->selectedDeviceId(), QString::fromLatin1(TestMicrophone::kSource));
    engine.setRecordOutputDir(QStringLiteral("  file://") + output.path() + QStringLiteral("  "));
    EXPECT_EQ(engine.recordOutputDir(), output.path());
    engine.setRecordFps(30);
    JsCallbacks layer;
    ASSERT_TRUE(engine.addScreenLayer(0, QString(), layer.onSuccess(), layer.onFailure()));

    JsCallbacks started;
    ASSERT_TRUE(engine.startRecord(started.onSuccess(), started.onFailure()))
        << started.failures().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(started.successes(), 1);
    EXPECT_EQ(engine.recordStatus(), KorvantaEngine::RecordStatus_Recording);

    ASSERT_TRUE(waitForClock(engine, 600));
    const auto first = click(engine, 400, 300);
    ASSERT_TRUE(waitForClock(engine, first.second + 600));
    const qint64 closingFrom = clockOf(engine);
    flash.close();
    const qint64 closedBy = clockOf(engine);
    // The first zoom closes 3 s after its click; then a pause of a second.
    ASSERT_TRUE(waitForClock(engine, first.second + 3400));
    engine.pauseRecord();
    const qint64 pausedAt = clockOf(engine);
    QTest::qWait(1000);
    EXPECT_EQ(clockOf(engine), pausedAt);
    engine.resumeRecord();
    ASSERT_TRUE(waitForClock(engine, pausedAt + 200));
    const auto second = click(engine, 900, 500);
    QTest::qWait(200);
    click(engine, 1000, 600);
    ASSERT_TRUE(waitForClock(engine, second.second + 700));

    const qint64 stoppingAt = clockOf(engine);
    JsCallbacks stopped;
    engine.stopRecord(stopped.onSuccess(), stopped.onFailure());
    ASSERT_EQ(stopped.successes(), 1) << stopped.failures().join(QLatin1Char(' ')).toStdString();
    tone.stop();
    const QVariantList result = stopped.successArguments().value(0);
    ASSERT_EQ(result.size(), 2);
    const QString projectPath = result.at(0).toString();
    const qint64 durationMs = result.at(1).toLongLong();
    EXPECT_NEAR(double(durationMs), double(stoppingAt), 100);
    EXPECT_EQ(engine.recordStatus(), KorvantaEngine::RecordStatus_Idle);

    const QJsonObject project = readObject(projectPath);
    ASSERT_FALSE(project.isEmpty());
    EXPECT_NEAR(project.value(QStringLiteral("duration")).toDouble(), double(durationMs), 50);
    const double seconds = durationMs / 1000.0;

    // The layer's video: H.264 at 30 frames a second, as long as the recording clock.
    const QJsonObject videos = project.value(QStringLiteral("layerVideoPaths")).toObject();
    ASSERT_EQ(videos.size(), 1);
    const MediaProbe video = MediaProbe::probe(videos.begin().value().toString(), true);
    ASSERT_TRUE(video.ok);
    const MediaProbe::Stream* picture = video.firstOfType(QStringLiteral("video"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->codecName, QStringLiteral("h264"));
    EXPECT_EQ(QSize(picture->width, picture->height), QSize(1920, 1080));
    EXPECT_NEAR(video.duration, seconds, 0.35);
    // 30 frames a second of recording, give or take 5 %, just after the slots of the recording
    // clock's 33.3 ms grid (pauses left out): the capture runs on that grid, and the frames
    // lie where they were taken, evenly spaced.
#if defined(KORVANTA_SANITIZE)
    // Instrumented code converts each 1080p frame several times slower; on a shared machine the
    // capture then runs out of buffers now and then and skips a frame.
    const double frameTolerance = 0.25;
#else
    const double frameTolerance = 0.05;
#endif
    // The demuxer guesses the rate from the first stamps: a skipped frame or a late wake-up
    // there makes it a little off 30 (179/6 was seen) although every step below lies on the
    // grid; the steps are what is checked, the guess only roughly.
    const QStringList rate = picture->frameRate.split(QLatin1Char('/'));
    ASSERT_EQ(rate.size(), 2) << picture->frameRate.toStdString();
    EXPECT_NEAR(rate[0].toDouble() / rate[1].toDouble(), 30, 1) << picture->frameRate.toStdString();
    EXPECT_NEAR(double(picture->frameCount), seconds * 30, seconds * 30 * frameTolerance);
    const QList<QJsonObject> packets = MediaProbe::packets(videos.begin().value().toString());
    ASSERT_EQ(packets.size(), picture->frameCount);
    QList<double> times;
    for (const QJsonObject& packet : packets)
        times.append(packet.value(QStringLiteral("pts_time")).toString().toDouble() * 1000.0);
    const double interval = 1000.0 / 30;
    std::vector<double> afterSlot;
    for (int i = 0; i < times.size(); ++i) {
        afterSlot.push_back(times.at(i) - std::floor((times.at(i) + 1) / interval) * interval);
        if (i == 0)
            continue;
        const double steps = (times.at(i) - times.at(i - 1)) / interval;
        EXPECT_LE(std::abs(steps - std::round(steps)) * interval, 2.0) << "frame " << i << " at " << times.at(i) << " ms";
    }
    std::sort(afterSlot.begin(), afterSlot.end());
    // Wake-ups are late now and then on a busy machine, most of them by little.
    EXPECT_LT(afterSlot[afterSlot.size() / 2], interval / 4) << "frames lie on the clock's grid";

    // What the screen showed: the green window in every frame, the magenta one until it
    // closed, gone from the first frame taken after that.
    const QString videoPath = videos.begin().value().toString();
    const QList<QColor> markerColours = MediaProbe::decodeAreaColours(videoPath, QRect(1320, 140, 60, 40));
    ASSERT_EQ(markerColours.size(), times.size());
    for (int i = 0; i < markerColours.size(); ++i)
        ASSERT_TRUE(near(markerColours.at(i), green)) << "frame " << i << " " << markerColours.at(i).name().toStdString();
    const QList<QColor> flashColours = MediaProbe::decodeAreaColours(videoPath, QRect(1530, 250, 60, 60));
    ASSERT_EQ(flashColours.size(), times.size());
    int firstWithout = -1;
    for (int i = 0; i < flashColours.size() && firstWithout < 0; ++i) {
        if (near(flashColours.at(i), green))
            firstWithout = i;
        else
            ASSERT_TRUE(near(flashColours.at(i), magenta)) << "frame " << i << " " << flashColours.at(i).name().toStdString();
    }
    ASSERT_GT(firstWithout, 0);
    for (int i = firstWithout; i < flashColours.size(); ++i)
        ASSERT_TRUE(near(flashColours.at(i), green)) << "frame " << i;
    // The frame that first shows the change lies within a frame of the time the window
    // closed: frames lie where they were taken, give or take the jitter of the wake-ups.
    EXPECT_GE(times.at(firstWithout), double(closingFrom) - 1000.0 / 30 / 2) << "closing from " << closingFrom;
    EXPECT_LE(times.at(firstWithout), double(closedBy) + 2 * 1000.0 / 30 + 15) << "closed by " << closedBy;

    // Both sound tracks: AAC, 48 kHz stereo, as long as the recording, each with its tone.
    const struct {
        const char* key;
        const char* file;
        double ownHz;
        double otherHz;
    } tracks[] = {{"audioPath", "system_audio.m4a", kSystemHz, kMicrophoneHz},
                  {"microphonePath", "microphone.m4a", kMicrophoneHz, kSystemHz}};
    for (const auto& track : tracks) {
        SCOPED_TRACE(track.file);
        const QString path = project.value(QString::fromLatin1(track.key)).toString();
        EXPECT_EQ(QFileInfo(path).fileName(), QString::fromLatin1(track.file));
        const MediaProbe sound = MediaProbe::probe(path);
        ASSERT_TRUE(sound.ok);
        const MediaProbe::Stream* stream = sound.firstOfType(QStringLiteral("audio"));
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->codecName, QStringLiteral("aac"));
        EXPECT_EQ(stream->sampleRate, 48000);
        EXPECT_EQ(stream->channels, 2);
        EXPECT_NEAR(sound.duration, seconds, 0.5);
        const Tones tones = tonesOf(path, track.ownHz, track.otherHz);
        EXPECT_GT(tones.own, 0.25); // both tones are played at 0.5
        EXPECT_GT(tones.own, 10 * tones.other);
    }

    // Zoom events at the click times: the first closed by its 3 s timer, the second (with
    // the third click in it) by the stop.
    const QJsonArray zooms = project.value(QStringLiteral("zoomEvents")).toArray();
    ASSERT_EQ(zooms.size(), 2) << QJsonDocument(zooms).toJson().toStdString();
    const auto startOf = [&](int i) { return zooms.at(i).toObject().value(QStringLiteral("startTime")).toDouble(); };
    const auto endOf = [&](int i) { return zooms.at(i).toObject().value(QStringLiteral("endTime")).toDouble(); };
    EXPECT_GE(startOf(0), first.first - 20);
    EXPECT_LE(startOf(0), first.second + 20);
    EXPECT_NEAR(endOf(0) - startOf(0), 3000, 300);
    EXPECT_GE(startOf(1), second.first - 20);
    EXPECT_LE(startOf(1), second.second + 20);
    EXPECT_NEAR(endOf(1), double(durationMs), 100);

    // Mouse track, thumbnail, history entry, and a project the editor will open.
    const QJsonObject tracksByScreen = project.value(QStringLiteral("mouseTrackPaths")).toObject();
    ASSERT_FALSE(tracksByScreen.isEmpty());
    for (const QJsonValue& path : tracksByScreen)
        EXPECT_GT(QFileInfo(path.toString()).size(), 0);
    const QImage thumbnail(project.value(QStringLiteral("thumbnailPath")).toString());
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_LE(thumbnail.width(), 640);
    const QJsonArray history =
        QJsonDocument::fromJson([&] {
            QFile file(engine.historyListModel()->getStorageFilePath());
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }()).array();
    ASSERT_FALSE(history.isEmpty());
    EXPECT_EQ(history.at(0).toObject().value(QStringLiteral("filePath")).toString(), projectPath);
    EXPECT_TRUE(projectResourcesExist(projectPath));
    EXPECT_TRUE(engine.checkProjectResourcesExist(projectPath));
}
