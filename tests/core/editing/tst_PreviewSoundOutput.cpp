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

// What the sound server reports for our stream: its buffer plus the sink's latency, in ms;
// -1 when the stream is not listed.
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
        double total = 0;
        int found = 0;
        for (const QByteArray& line : input.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            for (const char* key : {"Buffer Latency:", "Sink Latency:"}) {
                if (trimmed.startsWith(key)) {
                    total += trimmed.mid(qsizetype(strlen(key))).trimmed().split(' ').value(0).toDouble() / 1000.0;
                    ++found;
                }
            }
        }
        return found == 2 ? total : -1;
    }
    return -1;
}

// The fixture played through PulseAudio into the test server's null sink; its monitor, recorded
// by our own capture, must hear each kept click at its time.
TEST(PreviewSoundOutput, ClicksReachTheSoundServerOnTime)
{
    QTemporaryDir dir;
    BarcodeProject project;
    ASSERT_TRUE(project.create(dir.path()));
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
    config.callback = [&](void* out, unsigned count) { playback.onRequeseAudioData(out, count); };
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
    playback.togglePause();
    QList<double> latencies;
    QElapsedTimer playing;
    playing.start();
    while (!playback.reachedEnd() && playing.elapsed() < 10000) {
        if (const double latency = serverLatencyMs(); latency >= 0)
            latencies.append(latency);
        TestEnvironment::waitFor([] { return false; }, 200);
    }
    ASSERT_TRUE(playback.reachedEnd());
    ASSERT_FALSE(latencies.isEmpty());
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
    std::sort(latencies.begin(), latencies.end());
    const double latencyMs = latencies[latencies.size() / 2];
    QList<double> offsets;
    for (double t : BarcodeProject::clickOnsetsMs(samples, 2, 48000))
        offsets.append(heardAtMs(t) - latencyMs - double(playStart));
    const QList<double> expected{300, 700, 1200, 1800, 2050, 2650, 3250};
    ASSERT_EQ(offsets.size(), expected.size()) << QDebug::toString(offsets).toStdString();
    for (int i = 0; i < offsets.size(); ++i)
        offsets[i] -= expected[i];
    std::printf("click offsets %s ms, playback latency %.1f ms\n", QDebug::toString(offsets).toStdString().c_str(),
                latencyMs);
    for (int i = 0; i < offsets.size(); ++i)
        EXPECT_NEAR(offsets[i], 0.0, 40.0) << "click " << i << ", playback latency " << latencyMs << " ms";
}

} // namespace
