// Recordings through KorvantaEngine whose sound server, the test's own, is killed while they
// run: the system sound of a tone player on its null sink and a microphone carrying another
// tone, or one chosen application's tone. Every track lasts as long as the video, with its
// tone before the fault, silence while no server answers and the tone again once the server
// is back (started again the same way); a stop while none answers still leaves a whole
// project. The players open their streams again as desktop programs do. How soon the sound
// comes back counts from when the server first delivers the sinks' sound to a plain client.
#include "CapturedMessages.h"
#include "FetchedLists.h"
#include "FirstSoundProbe.h"
#include "JsCallbacks.h"
#include "MediaProbe.h"
#include "PrivateSoundServer.h"
#include "TestEnvironment.h"
#include "TestTone.h"
#include "ToneAnalysis.h"
#include "recording/KorvantaEngine.h"
#include "recording/RecordController.h"
#include "recording/RecordSession.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kSystemHz = 440;
constexpr double kMicrophoneHz = 1000;
// Sound is in the track again this long after the server answers once more.
constexpr double kBackWithinSeconds = 1.5;
// The tone players play at 0.3.
constexpr double kSounding = 0.1;
// Sound near a fault may still be stamped on either side of it.
constexpr double kMarginSeconds = 0.3;

const QString kSink = QStringLiteral("outage_sink");
const QString kMicrophoneFeed = QStringLiteral("outage_mic_feed");
const QString kMicrophone = QStringLiteral("outage_mic");

// A null sink for the system sound, and a microphone that delivers its sound as it is made:
// a source remapped from the monitor of a sink of its own.
QStringList soundWorld()
{
    return {QStringLiteral("module-null-sink sink_name=%1 rate=48000 channels=2").arg(kSink),
            QStringLiteral("module-null-sink sink_name=%1 rate=48000 channels=2").arg(kMicrophoneFeed),
            QStringLiteral("module-remap-source master=%1.monitor source_name=%2").arg(kMicrophoneFeed, kMicrophone)};
}

double clockSeconds(const KorvantaEngine& engine)
{
    const RecordSession* session = engine.recordController()->session();
    return session ? double(session->currentTimestamp()) / 1000.0 : -1;
}

bool waitForClock(const KorvantaEngine& engine, double seconds)
{
    return TestEnvironment::waitFor([&] { return clockSeconds(engine) >= seconds; }, 20000);
}

QJsonObject readObject(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The share of the 100 ms windows between from and to in which the tone sounds.
double soundingShare(const std::vector<double>& sound, double hz, double from, double to)
{
    const std::vector<double> amplitudes = ToneAnalysis::windowAmplitudes(sound, hz, kRate, from, to);
    if (amplitudes.empty())
        return 0;
    const auto sounding = std::count_if(amplitudes.begin(), amplitudes.end(), [](double a) { return a > kSounding; });
    return double(sounding) / double(amplitudes.size());
}

// The loudest 100 ms of any sound between from and to.
double loudest(const std::vector<double>& sound, double from, double to)
{
    double most = 0;
    const auto window = std::size_t(0.1 * kRate);
    for (auto at = std::size_t(from * kRate); at + window <= std::min(sound.size(), std::size_t(to * kRate)); at += window)
        most = std::max(most, ToneAnalysis::rms({sound.begin() + std::ptrdiff_t(at), sound.begin() + std::ptrdiff_t(at + window)}));
    return most;
}

struct Case
{
    const char* name;
    bool application; // one chosen application's sound, else the default output's
    bool microphone;
    bool serverReturns; // else the recording stops while no server answers
};

TEST(RecordingThroughASoundServerRestart, TracksKeepTheRecordingsLengthAndTheSoundComesBack)
{
    const QByteArray sharedServer = qgetenv("PULSE_SERVER");
    const auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", sharedServer); });
    const Case cases[] = {
        {"display with system sound and microphone", false, true, true},
        {"one application", true, false, true},
        {"stopped while no server answers", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateSoundServer server(soundWorld());
        ASSERT_TRUE(server.start());
        // The recorder and the players reach it alone.
        qputenv("PULSE_SERVER", server.address().toUtf8());
        auto sinksDeliver = [] {
            return std::vector<std::shared_ptr<FirstSoundProbe>>{
                std::make_shared<FirstSoundProbe>(kSink + QStringLiteral(".monitor")),
                std::make_shared<FirstSoundProbe>(kMicrophoneFeed + QStringLiteral(".monitor"))};
        };
        std::vector<std::shared_ptr<FirstSoundProbe>> probes = sinksDeliver();
        for (const auto& probe : probes)
            ASSERT_TRUE(probe->waitForSound(5000));
        TestTone system(0);
        TestTone microphone(0);
        ASSERT_TRUE(system.playStreams({{kSystemHz, 0, 60}}, kSink, true));
        ASSERT_TRUE(microphone.playStreams({{kMicrophoneHz, 0, 60}}, kMicrophoneFeed, true));
        ASSERT_TRUE(system.waitForStream());

        QTemporaryDir folder;
        CapturedMessages log;
        KorvantaEngine engine;
        ASSERT_TRUE(engine.isInitialized());
        engine.historyListModel()->setStoragePath(folder.filePath(QStringLiteral("history")));
        engine.setRecordOutputDir(folder.path());
        engine.setRecordFps(10);
        engine.setMicrophoneEnabled(c.microphone);
        if (c.microphone) {
            engine.refreshAvailableMicrophones();
            ASSERT_TRUE(FetchedLists::settled(&engine));
            engine.microphoneListModel()->selectDeviceById(kMicrophone);
            ASSERT_EQ(engine.microphoneListModel()->selectedDeviceId(), kMicrophone);
        }
        if (c.application) {
            engine.setAudioSourceMode(KorvantaEngine::AudioSourceMode_App);
            engine.refreshAvailableAudioApps();
            ASSERT_TRUE(FetchedLists::settled(&engine));
            engine.audioAppSourceListModel()->setSelectedByProcessId(uint(system.pid()), true);
        }
        ASSERT_TRUE(engine.addScreenLayer(0, QString()));
        JsCallbacks started;
        ASSERT_TRUE(engine.startRecord(started.onSuccess(), started.onFailure()))
            << started.failures().join(QLatin1Char(' ')).toStdString();
        ASSERT_TRUE(waitForClock(engine, 2.0));
        EXPECT_FALSE(engine.soundMissing());

        const double lostAt = clockSeconds(engine);
        server.kill();
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return engine.soundMissing(); }, 3000)) << "sound shown missing";
        ASSERT_TRUE(waitForClock(engine, lostAt + 2.0));
        // Until the server starts again none answers; it delivers sound again from backAt on.
        double restartedAt = -1;
        double backAt = -1;
        if (c.serverReturns) {
            restartedAt = clockSeconds(engine);
            ASSERT_TRUE(server.restart());
            const double answeredAt = clockSeconds(engine);
            probes = sinksDeliver();
            double shownBackAt = -1;
            ASSERT_TRUE(TestEnvironment::waitFor([&] {
                if (shownBackAt < 0 && !engine.soundMissing())
                    shownBackAt = clockSeconds(engine);
                return std::all_of(probes.begin(), probes.end(), [](const auto& probe) { return probe->delivered(); });
            }, 5000));
            backAt = clockSeconds(engine);
            EXPECT_TRUE(TestEnvironment::waitFor([&] { return !engine.soundMissing(); }, int(kBackWithinSeconds * 1000)))
                << "sound shown back";
            if (shownBackAt < 0)
                shownBackAt = clockSeconds(engine);
            std::printf("%s: connected again %.0f ms after the server answered; its sinks delivered %.0f ms after it "
                        "answered\n",
                        c.name, (shownBackAt - answeredAt) * 1000, (backAt - answeredAt) * 1000);
            ASSERT_TRUE(waitForClock(engine, backAt + kBackWithinSeconds + 2.0));
        }
        JsCallbacks stopped;
        engine.stopRecord(stopped.onSuccess(), stopped.onFailure());
        ASSERT_EQ(stopped.successes(), 1) << stopped.failures().join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(engine.soundMissing());

        const QJsonObject project = readObject(stopped.successArguments().value(0).value(0).toString());
        const QJsonObject videos = project.value(QStringLiteral("layerVideoPaths")).toObject();
        ASSERT_EQ(videos.size(), 1);
        const MediaProbe video = MediaProbe::probe(videos.begin().value().toString());
        ASSERT_TRUE(video.ok);
        const struct
        {
            const char* key;
            double hz;
            bool recorded;
        } tracks[] = {{"audioPath", kSystemHz, true}, {"microphonePath", kMicrophoneHz, c.microphone}};
        for (const auto& track : tracks) {
            if (!track.recorded)
                continue;
            SCOPED_TRACE(track.key);
            const QString path = project.value(QString::fromLatin1(track.key)).toString();
            const MediaProbe probe = MediaProbe::probe(path);
            ASSERT_TRUE(probe.ok) << path.toStdString();
            int channels = 0;
            const QList<float> decoded = MediaProbe::decodeAudio(path, &channels);
            const std::vector<double> sound = ToneAnalysis::monoSamples(decoded, channels);
            const double seconds = double(sound.size()) / kRate;
            EXPECT_NEAR(probe.duration, video.duration, 0.3);
            EXPECT_NEAR(seconds, video.duration, 0.3);
            SCOPED_TRACE(testing::Message() << "lost at " << lostAt << " s, restarted at " << restartedAt << " s, back at "
                                            << backAt << " s, of " << seconds);
            EXPECT_GE(soundingShare(sound, track.hz, 0.3, lostAt - kMarginSeconds), 0.95) << "before the fault";
            const double quietUntil = c.serverReturns ? restartedAt : seconds - 0.1;
            EXPECT_LT(loudest(sound, lostAt + kMarginSeconds, quietUntil), 0.005) << "while no server answers";
            if (c.serverReturns)
                EXPECT_GE(soundingShare(sound, track.hz, backAt + kBackWithinSeconds, seconds - 0.2), 0.95)
                    << "once the server is back";
        }
        // One application's sound is the system sound's capture too.
        EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("[AudioManager] 系统音频中断")), 1);
        EXPECT_EQ(log.count(QtInfoMsg, QStringLiteral("[AudioManager] 系统音频已恢复")), c.serverReturns ? 1 : 0);
        if (c.microphone) {
            EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("[AudioManager] 麦克风中断")), 1);
            EXPECT_EQ(log.count(QtInfoMsg, QStringLiteral("[AudioManager] 麦克风已恢复")), c.serverReturns ? 1 : 0);
        }
    }
}

} // namespace
