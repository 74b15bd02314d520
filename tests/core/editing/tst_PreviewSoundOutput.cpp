#include "capture/linux/PulseAudioCapture.h"
#include "compose/AudioDecoder.h"
#include "editing/AudioPlayer.h"
#include "editing/MiniaudioFormat.h"
#include "editing/PreviewPlayback.h"
#include "editing/PreviewSound.h"
#include "project/RecordMetadata.h"
#include "project/VideoClip.h"
#include "AudioCaptureLog.h"
#include "BarcodeProject.h"
#include "CapturedMessages.h"
#include "EditSlices.h"
#include "TestEnvironment.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

TEST(AudioPlayer, FormatsMapToMiniaudio)
{
    CapturedMessages messages;
    struct Case {
        AVSampleFormat format;
        ma_format expected;
    };
    for (const Case& c : {Case{AV_SAMPLE_FMT_U8, ma_format_u8}, Case{AV_SAMPLE_FMT_S16, ma_format_s16},
                          Case{AV_SAMPLE_FMT_S32, ma_format_s32}, Case{AV_SAMPLE_FMT_FLT, ma_format_f32},
                          Case{AV_SAMPLE_FMT_FLTP, ma_format_f32}, Case{AV_SAMPLE_FMT_DBL, ma_format_unknown}})
        EXPECT_EQ(Utils::toMaFormat(c.format), c.expected) << c.format;
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("[Audio] FLTP(planar) 不完全支持")), 1);
    EXPECT_EQ(messages.count(QtCriticalMsg, QStringLiteral("[Audio] 不支持的采样格式: dbl")), 1);

    AudioPlayer player;
    AudioPlayerConfig config;
    config.sampleFormat = AV_SAMPLE_FMT_DBL;
    config.backend = AudioPlayerConfig::Backend::Null;
    EXPECT_FALSE(player.init(config));
    EXPECT_EQ(messages.count(QtCriticalMsg, QStringLiteral("ma_device_init fail")), 1);
}

TEST(AudioPlayer, NullDeviceAsksAtTheRealRateWithSilence)
{
    std::atomic<qint64> frames{0};
    std::atomic<bool> silentOnEntry{true};
    AudioPlayer player;
    AudioPlayerConfig config;
    config.sampleFormat = AV_SAMPLE_FMT_S16;
    config.backend = AudioPlayerConfig::Backend::Null;
    config.callback = [&](void* out, unsigned count) {
        const auto* samples = static_cast<const qint16*>(out);
        for (unsigned i = 0; i < count * 2; ++i)
            if (samples[i] != 0)
                silentOnEntry = false;
        std::memset(out, 0x7f, count * 4); // what we write must not come back
        frames += count;
    };
    ASSERT_TRUE(player.init(config));
    EXPECT_EQ(player.backendName(), QStringLiteral("Null"));
    ASSERT_TRUE(player.start());
    QElapsedTimer timer;
    timer.start();
    QThread::msleep(600);
    const qint64 elapsed = timer.elapsed();
    const qint64 counted = frames.load();
    EXPECT_NEAR(double(counted), elapsed * 48.0, 48.0 * 60) << "the device's requests are its clock";
    EXPECT_TRUE(silentOnEntry.load());
}

// How long the sound server holds what our stream wrote before its sink mixes it (the sink's
// monitor hears the mix; the sink's own latency lies after it), in ms; -1 when the stream is
// not listed.
double serverLatencyMs()
{
    QByteArray out;
    if (TestEnvironment::run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")}, &out,
                             5000)
        != 0)
        return -1;
    for (const QByteArray& input : out.split('#')) {
        if (!input.contains("application.name = \"Korvanta\""))
            continue;
        for (const QByteArray& line : input.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            constexpr char kKey[] = "Buffer Latency:";
            if (trimmed.startsWith(kKey))
                return trimmed.mid(qsizetype(strlen(kKey))).trimmed().split(' ').value(0).toDouble() / 1000.0;
        }
        return -1;
    }
    return -1;
}

// One play of the fixture's edit through PulseAudio into the test server's null sink, its
// monitor recorded by our own capture: each expected click's offset from its time, in ms
// after the play started, with the output's reported latency taken off.
struct HeardClicks
{
    QList<double> offsets;
    QList<double> latencies; // the output's, as reported while each click played
    QList<double> onsets; // every onset heard, on the same scale
    // The longest the device went without asking for sound beyond what it was last given.
    double longestStarveMs = 0;
};

const QList<double> kExpectedClicksMs{300, 700, 1200, 1800, 2050, 2650, 3250};

void playAndListen(const BarcodeProject& project, HeardClicks& result)
{
    RecordMetadata metadata;
    ASSERT_TRUE(metadata.load(project.projectPath()));
    auto edit = std::make_shared<PreviewEdit>();
    edit->timeline = PlaybackTimeline(PlaybackTimeline::getPlaybackClips(EditSlices::slicesOf(project.options().slices)));
    PreviewPlayback playback({}, {});
    playback.setEdit(edit);
    auto system = std::make_shared<AudioDecoder>();
    auto microphone = std::make_shared<AudioDecoder>();
    ASSERT_TRUE(system->init(metadata.audioPath()));
    ASSERT_TRUE(microphone->init(metadata.microphonePath()));
    system->start();
    microphone->start();
    playback.setSound(std::make_shared<PreviewSound>(system, microphone, 2, 48000, AV_SAMPLE_FMT_S16));

    AudioPlayer player;
    AudioPlayerConfig config;
    config.sampleFormat = AV_SAMPLE_FMT_S16;
    config.backend = AudioPlayerConfig::Backend::System;
    std::atomic<qint64> lastRequestMs{0};
    std::atomic<double> givenMs{0};
    std::atomic<double> longestStarveMs{0};
    std::atomic<bool> playing{false};
    config.callback = [&](void* out, unsigned count) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (playing && lastRequestMs > 0)
            longestStarveMs = std::max(longestStarveMs.load(), double(now - lastRequestMs) - givenMs);
        lastRequestMs = now;
        givenMs = count / 48.0;
        playback.onRequeseAudioData(out, count);
    };
    ASSERT_TRUE(player.init(config));
    EXPECT_EQ(player.backendName(), QStringLiteral("PulseAudio"));

    PulseAudioCapture capture(AudioCapture::SystemAudio);
    AudioCaptureLog heard(&capture);
    ASSERT_TRUE(capture.start(QStringLiteral("default")));
    ASSERT_TRUE(heard.waitForMoreFrames(4800, 5000));
    ASSERT_TRUE(player.start());
    QThread::msleep(300);

    playback.seekToFrameByMs(0);
    QThread::msleep(50);
    const qint64 playStart = QDateTime::currentMSecsSinceEpoch();
    playing = true;
    playback.togglePause();
    // The server's latency as it was while each part played, with when it was asked.
    QList<QPair<qint64, double>> latencies;
    QElapsedTimer elapsed;
    elapsed.start();
    while (!playback.reachedEnd() && elapsed.elapsed() < 10000) {
        const qint64 askedAt = QDateTime::currentMSecsSinceEpoch();
        if (const double latency = serverLatencyMs(); latency >= 0)
            latencies.append({askedAt, latency});
        TestEnvironment::waitFor([] { return false; }, 200);
    }
    ASSERT_TRUE(playback.reachedEnd());
    ASSERT_FALSE(latencies.isEmpty());
    result.longestStarveMs = longestStarveMs;
    TestEnvironment::waitFor([] { return false; }, 400);
    capture.stop();

    // Each block carries when its last sample was heard; a click is placed from its own block.
    QList<float> samples;
    QList<qint64> blockEnds;
    QList<qint64> blockStamps;
    for (const AudioData& block : heard.blocks) {
        ASSERT_EQ(block.sampleRate, 48000);
        const auto* f = reinterpret_cast<const float*>(block.data.constData());
        for (qsizetype i = 0; i < qsizetype(block.sampleCount) * block.channels; ++i)
            samples.append(f[i]);
        blockEnds.append(samples.size() / block.channels);
        blockStamps.append(block.timestampMs);
    }
    const auto heardAtMs = [&](double onsetMs) {
        const qint64 frame = std::llround(onsetMs * 48.0);
        const qsizetype b = std::upper_bound(blockEnds.begin(), blockEnds.end(), frame) - blockEnds.begin();
        return double(blockStamps.value(b, blockStamps.last())) - double(blockEnds.value(b, blockEnds.last()) - frame) / 48.0;
    };
    // The latency reported last before a click was heard.
    const auto latencyAtMs = [&](double heardMs) {
        double latency = latencies.first().second;
        for (const auto& [askedAt, value] : latencies)
            if (double(askedAt) <= heardMs)
                latency = value;
        return latency;
    };
    QList<double> onsetLatencies;
    for (double t : BarcodeProject::clickOnsetsMs(samples, 2, 48000)) {
        const double at = heardAtMs(t);
        onsetLatencies.append(latencyAtMs(at));
        result.onsets.append(at - onsetLatencies.last() - double(playStart));
    }
    // Each click against the nearest onset: a late device request can cut a click in two,
    // which adds an onset but moves none.
    ASSERT_GE(result.onsets.size(), kExpectedClicksMs.size()) << QDebug::toString(result.onsets).toStdString();
    for (double expected : kExpectedClicksMs) {
        qsizetype nearest = 0;
        for (qsizetype i = 1; i < result.onsets.size(); ++i)
            if (std::abs(result.onsets[i] - expected) < std::abs(result.onsets[nearest] - expected))
                nearest = i;
        result.offsets.append(result.onsets[nearest] - expected);
        result.latencies.append(onsetLatencies[nearest]);
    }
}

// The sink's monitor hears each kept click at its time, once the output's reported latency
// is taken off.
TEST(PreviewSoundOutput, ClicksReachTheSoundServerOnTime)
{
    QTemporaryDir dir;
    BarcodeProject project;
    ASSERT_TRUE(project.create(dir.path()));

    constexpr double kToleranceMs = 40;
    // The clock follows wall time, so sound the device asked for late stays late until the
    // next seek. A run on a machine so loaded that the device's requests stalled past its
    // buffer says nothing about the timing; play again then, a few times at most.
    constexpr double kStarvedMs = 15;
    HeardClicks heard;
    for (int attempt = 0; attempt < 3; ++attempt) {
        heard = {};
        playAndListen(project, heard);
        if (HasFatalFailure())
            return;
        std::printf("click offsets %s ms, playback latencies %s ms, longest starve %.1f ms\n",
                    QDebug::toString(heard.offsets).toStdString().c_str(),
                    QDebug::toString(heard.latencies).toStdString().c_str(), heard.longestStarveMs);
        const bool onTime = std::all_of(heard.offsets.begin(), heard.offsets.end(),
                                        [&](double offset) { return std::abs(offset) <= kToleranceMs; });
        if (onTime || heard.longestStarveMs <= kStarvedMs)
            break;
    }
    for (int i = 0; i < heard.offsets.size(); ++i)
        EXPECT_NEAR(heard.offsets[i], 0.0, kToleranceMs)
            << "click at " << kExpectedClicksMs[i] << " ms, playback latency " << heard.latencies[i]
            << " ms, device starved up to " << heard.longestStarveMs << " ms; onsets "
            << QDebug::toString(heard.onsets).toStdString();
}

} // namespace
