// Recordings through KorvantaEngine on the test X server and PulseAudio whose system sound
// is read back: chosen applications, each playing tones on streams it opens and closes
// during the recording, mixed where each tone played; and sound that plays from before the
// start, there from the first frame.
#include "CapturedMessages.h"
#include "FetchedLists.h"
#include "JsCallbacks.h"
#include "MediaProbe.h"
#include "SinkKeptAwake.h"
#include "TestEnvironment.h"
#include "TestTone.h"
#include "ToneAnalysis.h"
#include "recording/KorvantaEngine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kWindowSeconds = 0.05;
// How long the sound is attached before the start, as the countdown does.
constexpr int kCountdownMs = 2500;

struct Tone
{
    double hz;
    double start; // seconds after the player started
    double seconds;
};

// The system sound of the recording as one mono signal.
std::vector<double> recordedSound(const QString& projectPath, double* seconds)
{
    QFile file(projectPath);
    file.open(QIODevice::ReadOnly);
    const QJsonObject project = QJsonDocument::fromJson(file.readAll()).object();
    *seconds = project.value(QStringLiteral("duration")).toDouble() / 1000.0;
    int channels = 0;
    const QList<float> samples = MediaProbe::decodeAudio(project.value(QStringLiteral("audioPath")).toString(), &channels);
    return channels > 0 ? ToneAnalysis::monoSamples(samples, channels) : std::vector<double>();
}

// Whether the tone sounds in each 50 ms window of the signal.
std::vector<bool> presence(const std::vector<double>& sound, double hz)
{
    const std::size_t window = std::size_t(kWindowSeconds * kRate);
    std::vector<bool> present;
    for (std::size_t at = 0; at + window <= sound.size(); at += window) {
        const std::vector<double> part(sound.begin() + std::ptrdiff_t(at), sound.begin() + std::ptrdiff_t(at + window));
        present.push_back(ToneAnalysis::amplitudeAt(part, hz, kRate) > 0.1);
    }
    return present;
}

// A recording of display 0 with the engine, its sound attached kCountdownMs ahead of the
// start; set up configures the engine's sound, and the recording lasts ms.
QString record(const QString& folder, int ms, const std::function<void(KorvantaEngine&)>& setUp, qint64* startedAtMs)
{
    KorvantaEngine engine;
    if (!engine.isInitialized())
        return {};
    engine.historyListModel()->setStoragePath(QDir(folder).filePath(QStringLiteral("history")));
    engine.setRecordOutputDir(folder);
    engine.setRecordFps(30);
    engine.setMicrophoneEnabled(false);
    setUp(engine);
    if (!engine.addScreenLayer(0, QString()) || !engine.prepareSound())
        return {};
    QTest::qWait(kCountdownMs);
    *startedAtMs = QDateTime::currentMSecsSinceEpoch();
    if (!engine.startRecord())
        return {};
    QTest::qWait(ms);
    JsCallbacks stopped;
    engine.stopRecord(stopped.onSuccess(), stopped.onFailure());
    return stopped.successes() == 1 ? stopped.successArguments().value(0).value(0).toString() : QString();
}

} // namespace

TEST(SoundOnTheRecordingClock, ApplicationsAreMixedWhereTheyPlayedWhileTheirStreamsStartAndStop)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<Tone>> players;
    };
    // Every player opens a stream for each tone and closes it at the tone's end; the recording
    // runs from about 2.8 to 8.3 s of the players' time (up to a second later where the server
    // takes longer to set streams up, as PipeWire's does). The first tones play before the
    // sound is attached: the null sink has rendered them ahead and plays the rest later than
    // planned once the monitors attach, so they are only known to sound at the start. The
    // others start and stop during the recording, each where it was played.
    const Case cases[] = {
        {"two applications", {{{523, 0, 4.5}, {784, 5.5, 2.0}}, {{659, 0, 4.5}, {988, 5.0, 2.5}}}},
        {"three applications",
         {{{523, 0, 4.5}, {784, 5.5, 2.0}}, {{659, 0, 4.5}, {988, 5.0, 2.5}}, {{1175, 0, 6.0}, {1397, 6.5, 1.0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Else a stream opened while the idle null sink renders its two-second block would
        // sound only when that block ends, as the recording rightly has it.
        SinkKeptAwake awake;
        ASSERT_TRUE(awake.start());
        std::vector<std::unique_ptr<TestTone>> players;
        std::vector<qint64> launchedAtMs;
        for (const std::vector<Tone>& tones : c.players) {
            QList<TestTone::Stream> streams;
            for (const Tone& tone : tones)
                streams.append({tone.hz, tone.start, tone.seconds});
            players.push_back(std::make_unique<TestTone>(0));
            launchedAtMs.push_back(QDateTime::currentMSecsSinceEpoch());
            ASSERT_TRUE(players.back()->playStreams(streams));
        }
        for (const auto& player : players)
            ASSERT_TRUE(player->waitForStream());

        QTemporaryDir folder;
        CapturedMessages log;
        qint64 startedAtMs = 0;
        const QString project = record(folder.path(), 5500, [&](KorvantaEngine& engine) {
            engine.setAudioSourceMode(KorvantaEngine::AudioSourceMode_App);
            engine.refreshAvailableAudioApps();
            ASSERT_TRUE(FetchedLists::settled(&engine));
            for (const auto& player : players)
                engine.audioAppSourceListModel()->setSelectedByProcessId(uint(player->pid()), true);
        }, &startedAtMs);
        ASSERT_FALSE(project.isEmpty());
        double seconds = 0;
        const std::vector<double> sound = recordedSound(project, &seconds);
        EXPECT_NEAR(double(sound.size()) / kRate, seconds, 0.1);
        // The mix comes in real time: the encoder never had to pad or cut it to the clock.
        EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("按录制时钟")), 0);

        for (std::size_t p = 0; p < c.players.size(); ++p) {
            const double offset = double(launchedAtMs[p] - startedAtMs) / 1000.0;
            for (const Tone& tone : c.players[p]) {
                SCOPED_TRACE(testing::Message() << tone.hz << " Hz");
                const std::vector<bool> windows = presence(sound, tone.hz);
                const bool beforeTheSound = tone.start == 0;
                const double from = beforeTheSound ? 0.0 : tone.start + offset;
                const double to = tone.start + offset + tone.seconds;
                int inside = 0, insideHeard = 0, outside = 0, outsideHeard = 0;
                double firstHeard = -1, lastHeard = -1;
                for (std::size_t w = 0; w < windows.size(); ++w) {
                    const double at = (double(w) + 0.5) * kWindowSeconds;
                    if (windows[w]) {
                        firstHeard = firstHeard < 0 ? at : firstHeard;
                        lastHeard = at;
                    }
                    if (at < 0.1 || at > seconds - 0.1)
                        continue;
                    if (at > from + 0.2 && at < to - 0.2) {
                        ++inside;
                        insideHeard += windows[w] ? 1 : 0;
                    } else if (!beforeTheSound && (at < from - 0.2 || at > to + 0.2)) {
                        ++outside;
                        outsideHeard += windows[w] ? 1 : 0;
                    }
                }
                // The whole tone where it played, from the first frame on when it was playing
                // at the start, and nowhere else.
                SCOPED_TRACE(testing::Message() << "played " << from << " … " << to << " s, heard " << firstHeard
                                                << " … " << lastHeard << " s of " << seconds);
                ASSERT_GT(inside, 0);
                EXPECT_GE(insideHeard, inside * 95 / 100) << insideHeard << " of " << inside << " windows";
                EXPECT_LE(outsideHeard, outside / 50) << outsideHeard << " of " << outside << " windows";
            }
        }
    }
}

TEST(SoundOnTheRecordingClock, SoundPlayingBeforeTheStartIsThereFromTheFirstFrame)
{
    // A player with the server's default buffer: the null sink renders its sound well ahead.
    TestTone tone(440.0, 30.0);
    ASSERT_TRUE(tone.play(qEnvironmentVariable("KORVANTA_TEST_NULL_SINK")));
    ASSERT_TRUE(tone.waitForStream());
    QTest::qWait(2500);

    QTemporaryDir folder;
    qint64 startedAtMs = 0;
    const QString project = record(folder.path(), 2000, [](KorvantaEngine& engine) {
        engine.setAudioSourceMode(KorvantaEngine::AudioSourceMode_Device);
        engine.setSystemAudioEnabled(true);
    }, &startedAtMs);
    ASSERT_FALSE(project.isEmpty());
    double seconds = 0;
    const std::vector<double> sound = recordedSound(project, &seconds);
    const std::vector<bool> windows = presence(sound, 440);
    ASSERT_GT(windows.size(), 30u);
    // The codec's priming takes the first 21 ms; from the first whole window on, the tone.
    for (std::size_t w = 1; w < windows.size() - 1; ++w)
        EXPECT_TRUE(windows[w]) << "window at " << w * kWindowSeconds << " s";
}
