#include "compose/AudioDecoder.h"
#include "editing/AudioPlayer.h"
#include "editing/MiniaudioFormat.h"
#include "editing/PreviewPlayback.h"
#include "editing/PreviewSound.h"
#include "project/RecordMetadata.h"
#include "project/VideoClip.h"
#include "BarcodeProject.h"
#include "CapturedMessages.h"
#include "EditSlices.h"
#include "SinkListener.h"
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
#include <mutex>
#include <vector>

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

// One play of the fixture's edit through PulseAudio into the test server's null sink, heard
// through its monitor by our own capture: where the picture stood (the clock moves by wall
// time from each device request) when each expected click was heard.
struct HeardClicks
{
    QList<double> offsets; // picture minus sound, ms
    QList<double> onsets; // every onset heard, in the picture's timeline ms
    QList<double> deviceLatencies; // as the output reported them at its requests
    QList<double> serverLatencies; // the stream's buffer and the sink's, as the server lists them
    // The longest the device went without asking for sound beyond what it was last given,
    // besides the stall the test makes.
    double longestStarveMs = 0;
};

const QList<double> kExpectedClicksMs{300, 700, 1200, 1800, 2050, 2650, 3250};

// stallAtMs >= 0: the device's thread stops for stallMs once the picture passes that time.
void playAndListen(const BarcodeProject& project, qint64 stallAtMs, int stallMs, HeardClicks& result)
{
    RecordMetadata metadata;
    ASSERT_TRUE(metadata.load(project.projectPath()));
    auto edit = std::make_shared<PreviewEdit>();
    edit->timeline = PlaybackTimeline(PlaybackTimeline::getPlaybackClips(EditSlices::slicesOf(project.options().slices)));
    // The clock's position at each request, with its wall time.
    std::mutex requestsMutex;
    QList<QPair<qint64, qint64>> requests;
    PreviewPlayback::Hooks hooks;
    hooks.positionChanged = [&](qint64 timelineMs) {
        std::lock_guard lock(requestsMutex);
        requests.append({QDateTime::currentMSecsSinceEpoch(), timelineMs});
    };
    PreviewPlayback playback({}, hooks);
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
    bool stalled = false;
    std::vector<double> deviceLatencies;
    deviceLatencies.reserve(4096);
    config.callback = [&](void* out, unsigned count) {
        if (playing && stallAtMs >= 0 && !stalled && playback.timelinePosition() >= stallAtMs) {
            stalled = true;
            QThread::msleep(stallMs);
        } else if (playing && lastRequestMs > 0) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            longestStarveMs = std::max(longestStarveMs.load(), double(now - lastRequestMs) - givenMs);
        }
        lastRequestMs = QDateTime::currentMSecsSinceEpoch();
        givenMs = count / 48.0;
        const double latency = player.latencyMs();
        if (playing && deviceLatencies.size() < deviceLatencies.capacity())
            deviceLatencies.push_back(latency);
        playback.onRequeseAudioData(out, count, latency);
    };
    ASSERT_TRUE(player.init(config));
    EXPECT_EQ(player.backendName(), QStringLiteral("PulseAudio"));

    SinkListener listener(QStringLiteral("Korvanta"));
    ASSERT_TRUE(listener.start());
    ASSERT_TRUE(player.start());
    QThread::msleep(300);

    playback.seekToFrameByMs(0);
    QThread::msleep(50);
    playing = true;
    playback.togglePause();
    QElapsedTimer elapsed;
    elapsed.start();
    while (!playback.reachedEnd() && elapsed.elapsed() < 10000) {
        listener.noteLatencies();
        TestEnvironment::waitFor([] { return false; }, 200);
    }
    ASSERT_TRUE(playback.reachedEnd());
    playing = false;
    result.longestStarveMs = longestStarveMs;
    const QList<double> heard = listener.stop();
    result.deviceLatencies = QList<double>(deviceLatencies.begin(), deviceLatencies.end());
    for (qsizetype i = 0; i < listener.bufferLatencies().size(); ++i)
        result.serverLatencies.append(listener.bufferLatencies()[i] + listener.sinkLatencies()[i]);

    // The picture moves by wall time from the clock's last request.
    std::lock_guard lock(requestsMutex);
    ASSERT_FALSE(requests.isEmpty());
    const auto pictureAt = [&](double wallMs) {
        QPair<qint64, qint64> last = requests.first();
        for (const auto& request : requests)
            if (double(request.first) <= wallMs)
                last = request;
        return double(last.second) + wallMs - double(last.first);
    };
    for (double at : heard)
        result.onsets.append(pictureAt(at));
    // Each click against the nearest onset: a late device request can cut a click in two,
    // which adds an onset but moves none.
    ASSERT_GE(result.onsets.size(), kExpectedClicksMs.size()) << QDebug::toString(result.onsets).toStdString();
    for (double expected : kExpectedClicksMs) {
        qsizetype nearest = 0;
        for (qsizetype i = 1; i < result.onsets.size(); ++i)
            if (std::abs(result.onsets[i] - expected) < std::abs(result.onsets[nearest] - expected))
                nearest = i;
        result.offsets.append(result.onsets[nearest] - expected);
    }
}

QString summary(const QList<double>& values)
{
    if (values.isEmpty())
        return QStringLiteral("none");
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    double sum = 0;
    for (double v : values)
        sum += v;
    return QStringLiteral("%1 to %2, mean %3").arg(*low, 0, 'f', 1).arg(*high, 0, 'f', 1).arg(sum / double(values.size()), 0, 'f', 1);
}

// What the speaker plays of each kept click comes while the picture shows the click's time
// (in the slice at speed 2 within the stretcher's batches): the output's latency is made up
// for, and so is a stall of the device (then from 100 ms after it).
TEST(PreviewSoundOutput, ClicksAreHeardWithTheirPicture)
{
    QTemporaryDir dir;
    BarcodeProject project;
    ASSERT_TRUE(project.create(dir.path()));

    // At speed 1 the clicks sit within 10 ms of their picture, taken together (the median);
    // one click alone may be moved by a late wake-up of the device or the listener on a loaded
    // machine, never by more than 40 ms.
    constexpr double kToleranceMs = 10;
    constexpr double kSingleClickToleranceMs = 40;
    // At speed 2 the stretcher's batches place a sound some 15 to 45 ms late here (the pumped
    // playback test pins that down without a device).
    constexpr double kStretchedToleranceMs = 50;
    // The fixture's slice at speed 2 plays from 1500 to 2250 ms.
    const auto stretched = [](double clickMs) { return clickMs > 1500 && clickMs < 2250; };
    struct Case {
        qint64 stallAtMs;
        int stallMs;
    };
    for (const Case& c : {Case{-1, 0}, Case{450, 60}}) {
        SCOPED_TRACE(testing::Message() << "stall " << c.stallMs << " ms at " << c.stallAtMs << " ms");
        // What a run missed; the clicks soon after the stall made here are left out.
        const auto misses = [&](const HeardClicks& heard) {
            QStringList missed;
            std::vector<double> atSpeedOne;
            for (int i = 0; i < heard.offsets.size(); ++i) {
                const double click = kExpectedClicksMs[i];
                if (c.stallAtMs >= 0 && click > double(c.stallAtMs) && click < double(c.stallAtMs + c.stallMs + 100))
                    continue;
                const double limit = stretched(click) ? kStretchedToleranceMs : kSingleClickToleranceMs;
                if (std::abs(heard.offsets[i]) > limit)
                    missed.append(QStringLiteral("click at %1 ms heard %2 ms off").arg(click).arg(heard.offsets[i]));
                if (!stretched(click))
                    atSpeedOne.push_back(heard.offsets[i]);
            }
            if (!atSpeedOne.empty()) {
                std::sort(atSpeedOne.begin(), atSpeedOne.end());
                const double median = atSpeedOne[atSpeedOne.size() / 2];
                if (std::abs(median) > kToleranceMs)
                    missed.append(QStringLiteral("clicks at speed 1 heard %1 ms off (median)").arg(median));
            }
            return missed;
        };
        // A run on a loaded machine can miss now and then; a fault misses every time. Play
        // again then, a few times at most.
        HeardClicks heard;
        QStringList missed;
        for (int attempt = 0; attempt < 3; ++attempt) {
            heard = {};
            playAndListen(project, c.stallAtMs, c.stallMs, heard);
            if (HasFatalFailure())
                return;
            std::printf("click offsets %s ms; output latency %s ms, server's %s ms; longest starve %.1f ms\n",
                        QDebug::toString(heard.offsets).toStdString().c_str(),
                        summary(heard.deviceLatencies).toStdString().c_str(),
                        summary(heard.serverLatencies).toStdString().c_str(), heard.longestStarveMs);
            missed = misses(heard);
            if (missed.isEmpty())
                break;
        }
        EXPECT_TRUE(missed.isEmpty()) << missed.join(QStringLiteral("; ")).toStdString() << "; device starved up to "
                                      << heard.longestStarveMs << " ms; onsets "
                                      << QDebug::toString(heard.onsets).toStdString();
    }
}

} // namespace
