// The editor's sound output through a sound server of the test's own that is killed while a
// project plays and started again the same way: the play goes on, its clock (which the
// output's requests drive) keeping pace with the wall clock while no server answers, and the
// tone is heard again, through the sink's monitor, once the server is back (from when it first
// delivers the sink's sound to a plain client).
#include "AudioCaptureLog.h"
#include "CapturedMessages.h"
#include "EditSlices.h"
#include "FirstSoundProbe.h"
#include "MediaFixture.h"
#include "PrivateSoundServer.h"
#include "TestEnvironment.h"
#include "ToneAnalysis.h"
#include "capture/linux/PulseAudioCapture.h"
#include "compose/AudioDecoder.h"
#include "editing/AudioPlayer.h"
#include "editing/PreviewPlayback.h"
#include "editing/PreviewSound.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kHz = 440;
// Sound is heard again this long after the server answers once more.
constexpr qint64 kBackWithinMs = 1500;
// The output's requests stop with the server; it is found lost this long after.
constexpr qint64 kFoundLostWithinMs = 800;

struct Span
{
    qint64 startMs = 0;
    qint64 endMs = 0;
    double speed = 1.0;
};

// The share of the 100 ms windows of what was heard between two wall-clock times in which
// the tone sounds.
double soundingShare(const QList<AudioData>& blocks, qint64 fromMs, qint64 toMs)
{
    QList<AudioData> between;
    for (const AudioData& block : blocks) {
        const qint64 startMs = block.timestampMs - qint64(block.sampleCount) * 1000 / block.sampleRate;
        if (startMs >= fromMs && block.timestampMs <= toMs)
            between.append(block);
    }
    const std::vector<double> sound = ToneAnalysis::monoSamples(between);
    const std::vector<double> amplitudes = ToneAnalysis::windowAmplitudes(sound, kHz, kRate, 0, double(sound.size()) / kRate);
    if (amplitudes.empty())
        return 0;
    return double(std::count_if(amplitudes.begin(), amplitudes.end(), [](double a) { return a > 0.05; }))
        / double(amplitudes.size());
}

TEST(SoundOutputThroughAServerRestart, PlaybackGoesOnSilentlyAndIsHeardAgain)
{
    const QByteArray sharedServer = qgetenv("PULSE_SERVER");
    const auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", sharedServer); });
    PrivateSoundServer server({QStringLiteral("module-null-sink sink_name=preview_sink rate=48000 channels=2")});
    ASSERT_TRUE(server.start());
    qputenv("PULSE_SERVER", server.address().toUtf8());
    const QString monitor = QStringLiteral("preview_sink.monitor");
    auto probe = std::make_unique<FirstSoundProbe>(monitor);
    ASSERT_TRUE(probe->waitForSound(5000));

    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.m4a"));
    ASSERT_TRUE(MediaFixture::makeAudio(tone, 14.0, kHz));
    auto edit = std::make_shared<PreviewEdit>();
    edit->timeline = PlaybackTimeline(PlaybackTimeline::getPlaybackClips(EditSlices::slicesOf(QList<Span>{{0, 14000, 1.0}})));
    edit->muteMicrophone = true;
    PreviewPlayback playback({}, {});
    playback.setEdit(edit);
    auto system = std::make_shared<AudioDecoder>();
    ASSERT_TRUE(system->init(tone));
    system->start();
    playback.setSound(std::make_shared<PreviewSound>(system, nullptr, 2, kRate, AV_SAMPLE_FMT_S16));

    CapturedMessages log;
    AudioPlayer player;
    AudioPlayerConfig config;
    config.sampleFormat = AV_SAMPLE_FMT_S16;
    config.backend = AudioPlayerConfig::Backend::System;
    config.callback = [&](void* out, unsigned count) { playback.onRequeseAudioData(out, count, player.latencyMs()); };
    ASSERT_TRUE(player.init(config));
    ASSERT_EQ(player.backendName(), QStringLiteral("PulseAudio"));
    // What the sink plays, heard through our own capture, which comes back with the server too.
    PulseAudioCapture listener(AudioCapture::SystemAudio);
    AudioCaptureLog heard(&listener);
    ASSERT_TRUE(listener.start(QString()));
    ASSERT_TRUE(player.start());
    playback.seekToFrameByMs(0);
    playback.togglePause();
    const qint64 playedAtMs = QDateTime::currentMSecsSinceEpoch();
    TestEnvironment::waitFor([] { return false; }, 2500);

    const qint64 lostAtMs = QDateTime::currentMSecsSinceEpoch();
    const qint64 positionAtLoss = playback.timelinePosition();
    server.kill();
    // The picture's clock stands only until the output is found lost, then runs on.
    TestEnvironment::waitFor([] { return false; }, 2000);
    const qint64 downForMs = QDateTime::currentMSecsSinceEpoch() - lostAtMs;
    const qint64 movedWhileDown = playback.timelinePosition() - positionAtLoss;
    EXPECT_GE(movedWhileDown, downForMs - kFoundLostWithinMs) << "down for " << downForMs << " ms";
    EXPECT_LE(movedWhileDown, downForMs + 100);
    EXPECT_FALSE(playback.isPause());

    ASSERT_TRUE(server.restart());
    probe = std::make_unique<FirstSoundProbe>(monitor);
    ASSERT_TRUE(probe->waitForSound(5000));
    const qint64 backAtMs = QDateTime::currentMSecsSinceEpoch();
    TestEnvironment::waitFor([] { return false; }, int(kBackWithinMs) + 1500);
    const qint64 endedAtMs = QDateTime::currentMSecsSinceEpoch();
    // However the output went, the clock kept the wall clock's pace from the start.
    EXPECT_NEAR(double(playback.timelinePosition()), double(endedAtMs - playedAtMs), 150);
    listener.stop();

    EXPECT_GE(soundingShare(heard.blocks, playedAtMs + 500, lostAtMs - 300), 0.9) << "before the fault";
    EXPECT_EQ(soundingShare(heard.blocks, lostAtMs + 300, backAtMs), 0) << "while no server answers";
    EXPECT_GE(soundingShare(heard.blocks, backAtMs + kBackWithinMs, endedAtMs - 300), 0.9) << "once it is back";
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("[Audio] 声音服务器已断开")), 1);
    EXPECT_EQ(log.count(QtInfoMsg, QStringLiteral("[Audio] 输出设备已恢复")), 1);
}

} // namespace
