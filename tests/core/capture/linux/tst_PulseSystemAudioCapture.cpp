// System and per-application sound against tones played on the test server's null sink.
#include "AudioCaptureLog.h"
#include "PipeWireSoundServer.h"
#include "SinkKeptAwake.h"
#include "capture/linux/PulseAudioCapture.h"
#include "TestEnvironment.h"
#include "TestTone.h"
#include "ToneAnalysis.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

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

// The index of the sink named so (-1 when none), and the sink-input of a process.
int sinkIndex(const QString& name)
{
    return TestEnvironment::soundServerEntryNamed(QStringLiteral("sinks"), name)[QStringLiteral("index")].toInt(-1);
}

QJsonObject sinkInputOf(qint64 pid)
{
    return TestEnvironment::soundServerEntryOf(QStringLiteral("sink-inputs"), pid);
}

// Of the signal's 100 ms windows, how many hold the tone.
int windowsWithTone(const std::vector<double>& samples, double hz, int* windows)
{
    constexpr std::size_t kWindow = 4800;
    int heard = 0;
    *windows = 0;
    for (std::size_t at = 0; at + kWindow <= samples.size(); at += kWindow, ++*windows) {
        const std::vector<double> part(samples.begin() + std::ptrdiff_t(at), samples.begin() + std::ptrdiff_t(at + kWindow));
        heard += ToneAnalysis::amplitudeAt(part, hz, 48000) > 0.1 ? 1 : 0;
    }
    return heard;
}

// Where bursts begin in what a capture delivered, in milliseconds since the epoch: the first
// loud sample after 200 ms of quiet. The sound is taken as one run placed by the median of its
// blocks' stamps, as a recording places it, so one block's wobble does not move a burst.
std::vector<double> burstOnsets(const QList<AudioData>& blocks)
{
    std::vector<double> origins;
    qint64 frames = 0;
    for (const AudioData& block : blocks) {
        frames += block.sampleCount;
        origins.push_back(double(block.timestampMs) - double(frames) * 1000.0 / 48000);
    }
    if (origins.empty())
        return {};
    std::sort(origins.begin(), origins.end());
    const double origin = origins[origins.size() / 2];
    const std::vector<double> samples = ToneAnalysis::monoSamples(blocks);
    std::vector<double> onsets;
    double lastLoud = -1e12;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) < 0.1)
            continue;
        const double at = origin + double(i) * 1000.0 / 48000;
        if (at - lastLoud > 200)
            onsets.push_back(at);
        lastLoud = at;
    }
    return onsets;
}

// The cycle PipeWire's graph is held at for a scope (PulseAudio's server has none to hold).
class HeldGraphCycle
{
public:
    explicit HeldGraphCycle(int frames) : m_frames(frames) { hold(frames); }
    ~HeldGraphCycle() { hold(0); }

private:
    void hold(int frames) const
    {
        if (m_frames > 0)
            TestEnvironment::run(QStringLiteral("pw-metadata"), {QStringLiteral("-n"), QStringLiteral("settings"),
                                                                 QStringLiteral("0"), QStringLiteral("clock.force-quantum"),
                                                                 QString::number(frames)});
    }
    int m_frames;
};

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

TEST(PulseSystemAudioCapture, ProcessCaptureKeepsTheToneOfAStreamTheUserMoves)
{
    // A second output, as a headset plugged in would be.
    QByteArray module;
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("pactl"),
                                   {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                    QStringLiteral("sink_name=korvanta_moved_to"), QStringLiteral("rate=48000"),
                                    QStringLiteral("channels=2")},
                                   &module),
              0);
    // Both sinks render in short blocks, as sound cards play: an idle null sink would take a
    // moved stream in only when its two-second block ends.
    SinkKeptAwake awakeHere, awakeThere;
    ASSERT_TRUE(awakeHere.start());
    ASSERT_TRUE(awakeThere.start(QStringLiteral("korvanta_moved_to")));
    // A player with a short buffer, as media players and browsers have: PulseAudio ends a
    // sink-input's monitor when it moves, and the new sink plays what it renders ahead before
    // the new monitor is there.
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(TestTone::writeWav(wav, 523.0, 30.0));
    QProcess player;
    // On the test's output: WirePlumber would put it back where a stream of that name was moved last.
    player.start(QStringLiteral("paplay"), {QStringLiteral("--latency-msec=40"),
                                            QStringLiteral("--device=") + qEnvironmentVariable("KORVANTA_TEST_NULL_SINK"), wav});
    ASSERT_TRUE(player.waitForStarted());
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !sinkInputOf(player.processId()).isEmpty(); }, 5000));
    PulseAudioCapture capture(AudioCapture::SystemAudio);
    AudioCaptureLog received(&capture);
    ASSERT_TRUE(capture.startWithProcess(uint(player.processId())));
    listenOnceSounding(received, 48000 / 2);

    // Away and back, each move made while the capture runs.
    for (const QString& sink : {QStringLiteral("korvanta_moved_to"), qEnvironmentVariable("KORVANTA_TEST_NULL_SINK")}) {
        SCOPED_TRACE(sink.toStdString());
        const QJsonObject input = sinkInputOf(player.processId());
        ASSERT_FALSE(input.isEmpty());
        const qsizetype from = received.blocks.size();
        // WirePlumber 0.4 now and then leaves a move undone: asked again, it makes it.
        const auto moved = [&] { return sinkInputOf(player.processId())[QStringLiteral("sink")].toInt() == sinkIndex(sink); };
        for (int attempt = 0; attempt < 3 && !moved(); ++attempt) {
            ASSERT_EQ(TestEnvironment::run(QStringLiteral("pactl"),
                                           {QStringLiteral("move-sink-input"),
                                            QString::number(input[QStringLiteral("index")].toInt()), sink}),
                      0);
            TestEnvironment::waitFor(moved, 1000);
        }
        ASSERT_TRUE(moved());
        ASSERT_TRUE(received.waitForMoreFrames(48000 * 2, 8000));
        // The stream stays where the user put it, and its tone goes on through the move.
        EXPECT_TRUE(moved());
        int windows = 0;
        const int heard = windowsWithTone(ToneAnalysis::monoSamples(received.blocks.mid(from)), 523, &windows);
        EXPECT_GE(heard, windows * 19 / 20) << heard << " of " << windows << " windows";
    }
    capture.stop();
    player.kill();
    player.waitForFinished();
    EXPECT_TRUE(received.errors.isEmpty()) << received.errors.join(u'\n').toStdString();
    TestEnvironment::run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), QString::fromLatin1(module.trimmed())});
}

TEST(PulseSystemAudioCapture, ApplicationSoundIsStampedWhenItsOutputPlaysIt)
{
    // 20 ms bursts every 400 ms from a player with a short buffer, heard at once by the output's
    // monitor and by the player's own: each burst must carry the same time in both.
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("bursts.wav"));
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("sox"),
                                   {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
                                    QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), wav,
                                    QStringLiteral("synth"), QStringLiteral("0.02"), QStringLiteral("sine"),
                                    QStringLiteral("1000"), QStringLiteral("pad"), QStringLiteral("0"),
                                    QStringLiteral("0.38"), QStringLiteral("repeat"), QStringLiteral("60")}),
              0);
    struct Case
    {
        const char* name;
        int cycleFrames; // 0: as the graph runs
    };
    const Case cases[] = {{"the graph's own cycle", 0}, {"cycles of 1024 frames, as desktops run", 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cycleFrames > 0 && !PipeWireSoundServer::wanted())
            continue;
        const HeldGraphCycle cycle(c.cycleFrames);
        QProcess player;
        player.start(QStringLiteral("paplay"), {QStringLiteral("--latency-msec=30"), wav});
        ASSERT_TRUE(player.waitForStarted());
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return !sinkInputOf(player.processId()).isEmpty(); }, 5000));
        PulseAudioCapture output(AudioCapture::SystemAudio);
        PulseAudioCapture application(AudioCapture::SystemAudio);
        AudioCaptureLog fromOutput(&output);
        AudioCaptureLog fromApplication(&application);
        ASSERT_TRUE(output.start(QString()));
        ASSERT_TRUE(application.startWithProcess(uint(player.processId())));
        ASSERT_TRUE(fromOutput.waitForMoreFrames(48000 * 4, 10000));
        ASSERT_TRUE(fromApplication.waitForMoreFrames(48000 * 4, 10000));
        application.stop();
        output.stop();
        player.kill();
        player.waitForFinished();

        std::vector<double> differences;
        const std::vector<double> heard = burstOnsets(fromOutput.blocks);
        for (double at : burstOnsets(fromApplication.blocks)) {
            const auto same = std::find_if(heard.begin(), heard.end(), [&](double h) { return std::abs(h - at) < 100; });
            if (same != heard.end())
                differences.push_back(at - *same);
        }
        ASSERT_GE(differences.size(), 6u);
        std::sort(differences.begin(), differences.end());
        EXPECT_NEAR(differences[differences.size() / 2], 0.0, 5.0)
            << "application's bursts from " << differences.front() << " to " << differences.back()
            << " ms after the output's";
    }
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
