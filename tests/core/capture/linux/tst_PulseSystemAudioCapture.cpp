// System and per-application sound against tones played on the test server's null sink.
#include "AudioCaptureLog.h"
#include "capture/linux/PulseAudioCapture.h"
#include "TestEnvironment.h"
#include "TestTone.h"
#include "ToneAnalysis.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

using Event = AudioCaptureLog::Event;

// Per 100 ms window: on a loaded machine the monitor can deliver late and in bursts, so the
// captured tone has gaps and phase jumps that would cancel out over one long window.
double amplitude(const QList<AudioData>& blocks, double hz, double share = 0.5)
{
    return ToneAnalysis::windowedAmplitudeAt(ToneAnalysis::monoSamples(blocks), hz, 48000, share);
}

bool isSilent(const AudioData& block)
{
    return ToneAnalysis::rms(ToneAnalysis::monoSamples({block})) < 1e-4;
}

// Frames of the silent blocks at the end of what has arrived.
qint64 trailingSilentFrames(const AudioCaptureLog& received)
{
    qint64 frames = 0;
    for (auto it = received.blocks.crbegin(); it != received.blocks.crend() && isSilent(*it); ++it)
        frames += it->sampleCount;
    return frames;
}

// The blocks that arrived while the test waited for that many more frames.
QList<AudioData> listen(AudioCaptureLog& received, qint64 frames)
{
    const qsizetype from = received.blocks.size();
    EXPECT_TRUE(received.waitForMoreFrames(frames, 8000));
    return received.blocks.mid(from);
}

// As listen(), once sound has arrived: one application's sound reaches its monitor as it is
// heard, after the output's delay.
QList<AudioData> listenOnceSounding(AudioCaptureLog& received, qint64 frames)
{
    EXPECT_TRUE(TestEnvironment::waitFor(
        [&] { return !received.blocks.isEmpty() && !isSilent(received.blocks.last()); }, 8000));
    return listen(received, frames);
}

TEST(PulseSystemAudioCapture, WholeSystemHearsAPlayer)
{
    TestTone tone(440.0, 20.0);
    ASSERT_TRUE(tone.play());
    ASSERT_TRUE(tone.waitForStream());

    PulseAudioCapture capture(AudioCapture::SystemAudio);
    AudioCaptureLog received(&capture);
    ASSERT_TRUE(capture.start(QStringLiteral("any-output-id")));
    // Past the server's first timing updates, which come a second or more apart.
    const QList<AudioData> blocks = listen(received, 48000 * 3);
    capture.stop();

    EXPECT_TRUE(received.errors.isEmpty()) << received.errors.join(u'\n').toStdString();
    EXPECT_EQ(received.count(Event::FormatEstablished), 1);
    for (const AudioData& block : blocks) {
        EXPECT_EQ(block.sampleRate, 48000);
        EXPECT_EQ(block.channels, 2);
        EXPECT_EQ(block.bitsPerSample, 32);
        EXPECT_TRUE(block.isFloat);
        EXPECT_FALSE(block.isNonInterleaved);
        EXPECT_EQ(block.sampleCount, block.data.size() / 8);
    }
    const AudioFormat format = capture.format();
    EXPECT_EQ(format, (AudioFormat{48000, 2, 32, true, false}));
    EXPECT_GT(amplitude(blocks, 440), 0.2);

    // The stamps run with the sound from the first block on. The monitor joins a sink that
    // ran at the player's long latency; what the server says of the sink as the stream is set
    // up no longer holds once it runs, and must not shift the stamps.
    ASSERT_FALSE(blocks.isEmpty());
    qint64 frames = 0;
    for (const AudioData& block : blocks) {
        frames += block.sampleCount;
        const double expected = double(blocks.first().timestampMs) + double(frames - blocks.first().sampleCount) / 48.0;
        EXPECT_NEAR(double(block.timestampMs), expected, 25.0) << "after " << frames << " frames";
    }
}

TEST(PulseSystemAudioCapture, ProcessCaptureHoldsOnlyThatProcessTone)
{
    TestTone low(440.0, 30.0);
    TestTone high(880.0, 30.0);
    ASSERT_TRUE(low.play());
    ASSERT_TRUE(high.play());
    ASSERT_TRUE(low.waitForStream());
    ASSERT_TRUE(high.waitForStream());

    struct Case
    {
        TestTone* player;
        double ownHz;
        double otherHz;
    };
    for (const Case& c : {Case{&low, 440, 880}, Case{&high, 880, 440}}) {
        PulseAudioCapture capture(AudioCapture::SystemAudio);
        AudioCaptureLog received(&capture);
        EXPECT_TRUE(capture.supportsProcessCapture());
        ASSERT_TRUE(capture.startWithProcess(uint(c.player->pid())));
        const QList<AudioData> blocks = listenOnceSounding(received, 48000);
        capture.stop();

        EXPECT_TRUE(received.errors.isEmpty()) << received.errors.join(u'\n').toStdString();
        EXPECT_EQ(received.count(Event::FormatEstablished), 1);
        const double own = amplitude(blocks, c.ownHz);
        const double other = amplitude(blocks, c.otherHz);
        EXPECT_GT(own, 0.2) << c.ownHz;
        EXPECT_LT(other, own / 100) << c.ownHz;
    }
}

TEST(PulseSystemAudioCapture, ProcessCaptureFollowsNewStreamsAndMixesThem)
{
    TestTone other(880.0, 30.0);
    ASSERT_TRUE(other.play());
    TestTone player(0);
    // One stream that ends, a silent gap, then two new streams at once. A monitor attached to
    // a running stream hears it with the output's delay (up to 2 s here); one attached as the
    // stream opens hears it at once, so the gap is longer than that delay.
    ASSERT_TRUE(player.playStreams({{523.0, 0.0, 5.0}, {659.0, 8.0, 10.0}, {784.0, 8.5, 9.5}}));
    ASSERT_TRUE(player.waitForStream());

    PulseAudioCapture capture(AudioCapture::SystemAudio);
    AudioCaptureLog received(&capture);
    ASSERT_TRUE(capture.startWithProcess(uint(player.pid())));
    const QList<AudioData> first = listenOnceSounding(received, 24000);
    EXPECT_GT(amplitude(first, 523), 0.15);

    // Blocks go on through the time the process plays nothing, as silence: half a second of
    // it in a row. A single silent block can come while the tone plays, where its stream
    // delivered later than the mix's deadline.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return trailingSilentFrames(received) > 48000 / 2; }, 10000));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !isSilent(received.blocks.last()); }, 8000));
    const QList<AudioData> both = listen(received, 48000);
    capture.stop();

    EXPECT_TRUE(received.errors.isEmpty()) << received.errors.join(u'\n').toStdString();
    EXPECT_EQ(received.count(Event::FormatEstablished), 1);
    EXPECT_GT(amplitude(both, 659, 0.25), 0.1);
    EXPECT_GT(amplitude(both, 784, 0.25), 0.1);
    EXPECT_LT(amplitude(both, 523), 0.01);
    EXPECT_LT(amplitude(both, 880), 0.01);
}

TEST(PulseSystemAudioCapture, ProcessWithoutSoundFailsAndNothingElseIsRecorded)
{
    TestTone tone(440.0, 20.0);
    ASSERT_TRUE(tone.play());
    ASSERT_TRUE(tone.waitForStream());
    QProcess silent;
    silent.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(silent.waitForStarted());

    struct Case
    {
        uint pid;
        QString error;
    };
    const uint silentPid = uint(silent.processId());
    for (const Case& c : {Case{silentPid, QStringLiteral("未找到目标应用进程: %1").arg(silentPid)},
                          Case{0, QStringLiteral("无效的目标进程 ID")}}) {
        PulseAudioCapture capture(AudioCapture::SystemAudio);
        AudioCaptureLog received(&capture);
        EXPECT_FALSE(capture.startWithProcess(c.pid));
        EXPECT_FALSE(capture.isCapturing());
        TestEnvironment::waitFor([] { return false; }, 500);
        EXPECT_EQ(received.errors, QStringList{c.error});
        EXPECT_TRUE(received.blocks.isEmpty());
        EXPECT_EQ(received.count(Event::Started), 0);
    }
    silent.kill();
    silent.waitForFinished();
}

} // namespace
