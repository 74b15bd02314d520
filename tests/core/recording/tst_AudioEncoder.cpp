/*
 * Runs the real encoder on a generated tone, decodes the finished file and measures length,
 * loudness, pitch and where the sound begins. ToneFeeder plays the part of capture and session: it
 * numbers blocks of 20 ms, derives both the tone's phase and the hand-in time from the number, and
 * holds back when the encoder lags. Decoded then measures time windows of the file's first
 * channel. A test must stop the encoder before it decodes, as the file is complete only then.
 */
#include "recording/AudioEncoder.h"
#include "CapturedMessages.h"
#include "MediaProbe.h"
#include "SyntheticSound.h"
#include "TestEnvironment.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>

namespace {

constexpr double kToneHz = 1000.0;
constexpr double kAmplitude = 0.5;
constexpr int kOutputRate = 48000;
// 1024 / 48000 is about 21.3 ms. The codec writes whole frames, so file lengths are compared with
// this tolerance.
constexpr double kCodecFrameSeconds = 1024.0 / kOutputRate;

AudioData toneBlock(const AudioFormat& format, qint64 first, int count, double amplitude = kAmplitude)
{
    return SyntheticSound::toneBlock(format, first, count, kToneHz, amplitude);
}

// A capture and a session together: block k holds 20 ms of tone and is handed in when it
// ends on the recording clock.
class ToneFeeder
{
public:
    // A block is a fiftieth of a second in the input's own rate: 960 frames at 48000 Hz, 882 at
    // 44100 Hz.
    ToneFeeder(AudioEncoder& encoder, const AudioFormat& format)
        : m_encoder(encoder)
        , m_format(format)
        , m_blockFrames(format.sampleRate / 50)
    {
        // The direct connection counts in whichever thread emits, without an event loop, hence the
        // atomic counter. The lambda holds this feeder, so stop the encoder before the feeder goes
        // out of scope.
        QObject::connect(&encoder, &AudioEncoder::frameEncoded, &encoder, [this](qlonglong) { ++m_encodedFrames; },
                         Qt::DirectConnection);
    }
    // Block 0 ends at 20 ms and block 49 at 1000 ms.
    qint64 endMs(int block) const { return qint64(block + 1) * 20; }
    void feed(int block, double amplitude = kAmplitude, qint64 lateMs = 0)
    {
        // The tone position comes from the block number, not from the count fed, so skipped blocks
        // leave a hole and do not shift the tone after it.
        AudioData data = toneBlock(m_format, qint64(block) * m_blockFrames, m_blockFrames, amplitude);
        // A late block carries the wall-clock time its sound was captured. Block 3 with 50 ms
        // delay is handed in at 130 ms and stamped 50 ms ago, which leads back to its true end at
        // 80 ms.
        if (lateMs > 0)
            data.timestampMs = QDateTime::currentMSecsSinceEpoch() - lateMs;
        m_encoder.submitAudioData(data, endMs(block) + lateMs);
        ++m_fed;
    }
    // Waits while more than 40 blocks are not yet encoded, so the encoder's queue (100) never
    // fills, however busy the machine.
    void waitForRoom() const
    {
        // Counted in output samples, so one block is 960 whatever the input rate. With 50 blocks
        // fed, 48000 - 10 * 1024 = 37760 is the first value at or below 38400, so the wait ends at
        // the tenth encoded frame.
        constexpr qint64 kBlockSamples = kOutputRate / 50;
        // Gives up after 10000 sleeps of at least 1 ms, so a stalled encoder cannot hang the test
        // here.
        for (int waited = 0; waited < 10000; ++waited) {
            if (m_fed * kBlockSamples - qint64(m_encodedFrames.load()) * 1024 <= 40 * kBlockSamples)
                return;
            QThread::msleep(1);
        }
    }
    void feedRange(int from, int to)
    {
        for (int block = from; block < to; ++block) {
            waitForRoom();
            feed(block);
        }
    }

private:
    AudioEncoder& m_encoder;
    AudioFormat m_format;
    int m_blockFrames;
    int m_fed = 0;
    std::atomic<int> m_encodedFrames{0};
};

AudioEncoderConfig configFor(const QString& path)
{
    AudioEncoderConfig config;
    config.outputPath = path;
    return config;
}

// A running encoder for path, as the session starts one; null when it did not start.
std::unique_ptr<AudioEncoder> startEncoder(const QString& path, const AudioFormat& input = AudioFormat(),
                                           bool placedByClock = true)
{
    auto encoder = std::make_unique<AudioEncoder>();
    if (!encoder->initialize(configFor(path), input))
        return nullptr;
    // Must come before start(), as in a recording; without it the encoder has no clock to place
    // blocks by.
    if (placedByClock)
        encoder->setRecordStartTime(std::chrono::steady_clock::now());
    // The move is needed because a conditional expression would otherwise try to copy the
    // unique_ptr. When start() fails, the encoder is destroyed here.
    return encoder->start() ? std::move(encoder) : nullptr;
}

// What came out of a file, first channel.
struct Decoded
{
    QList<float> samples;
    int channels = 0;

    // Assigned in the body on purpose: channels is declared after samples, so in an initialiser
    // list its "= 0" would run later and wipe the count just decoded.
    explicit Decoded(const QString& path) { samples = MediaProbe::decodeAudio(path, &channels); }
    // The samples are interleaved: 480000 values in 2 channels are 240000 frames, or 5 s. A file
    // without channels counts as 0 s.
    double seconds() const { return channels ? double(samples.size()) / channels / kOutputRate : 0; }
    // The frame must lie inside the file, so keep measuring windows within the decoded length.
    float at(qsizetype frame) const { return samples.at(frame * channels); }
    double rms(double from, double to) const
    {
        double sum = 0;
        qsizetype n = 0;
        for (qsizetype f = qsizetype(from * kOutputRate); f < qsizetype(to * kOutputRate); ++f, ++n)
            sum += double(at(f)) * at(f);
        return n ? std::sqrt(sum / n) : 0;
    }
    double frequency(double from, double to) const
    {
        int crossings = 0;
        // Counts upward zero crossings, one per period: 4000 of them in a 4 s window give 1000 Hz.
        // It starts one frame in because it looks back at f - 1.
        for (qsizetype f = qsizetype(from * kOutputRate) + 1; f < qsizetype(to * kOutputRate); ++f)
            crossings += at(f - 1) < 0 && at(f) >= 0 ? 1 : 0;
        return crossings / (to - from);
    }
    double firstSoundSeconds(float threshold = 0.1f) const
    {
        for (qsizetype f = 0; f < samples.size() / channels; ++f) {
            if (std::abs(at(f)) > threshold)
                return double(f) / kOutputRate;
        }
        // No frame was louder than the threshold.
        return -1;
    }
};

// The effective value of a sine is its peak divided by the square root of 2, here about 0.354.
constexpr double kToneRms = kAmplitude / M_SQRT2;

} // namespace

TEST(AudioEncoderFile, ToneGivesAacLcOfTheRecordedLength)
{
    QTemporaryDir dir;
    // The assets folder does not exist yet, so the encoder has to create it.
    const QString path = dir.filePath(QStringLiteral("assets/system_audio.m4a"));
    AudioEncoder encoder;
    QSignalSpy initialized(&encoder, &AudioEncoder::initialized);
    ASSERT_TRUE(encoder.initialize(configFor(path), AudioFormat()));
    ASSERT_EQ(initialized.count(), 1);
    EXPECT_EQ(initialized.at(0).at(1).toString(), QStringLiteral("AAC"));
    std::atomic<int> frames{0};
    QObject::connect(&encoder, &AudioEncoder::frameEncoded, &encoder, [&frames](qlonglong) { ++frames; },
                     Qt::DirectConnection);
    encoder.setRecordStartTime(std::chrono::steady_clock::now());
    ASSERT_TRUE(encoder.start());
    ToneFeeder feeder(encoder, AudioFormat());
    // 250 blocks of 20 ms are the 5 s expected below.
    feeder.feedRange(0, 250);
    QSignalSpy finished(&encoder, &AudioEncoder::encodingFinished);
    encoder.stop();
    // The second stop must be harmless: encodingFinished is still counted once, and a stopped
    // encoder refuses to start again.
    encoder.stop();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(encoder.start());
    EXPECT_GT(frames.load(), 0);

    const MediaProbe probe = MediaProbe::probe(path);
    ASSERT_TRUE(probe.ok);
    ASSERT_EQ(probe.streams.size(), 1);
    const MediaProbe::Stream& audio = probe.streams.first();
    EXPECT_EQ(audio.codecName, QStringLiteral("aac"));
    EXPECT_EQ(audio.profile, QStringLiteral("LC"));
    EXPECT_EQ(audio.sampleRate, 48000);
    EXPECT_EQ(audio.channels, 2);
    EXPECT_TRUE(MediaProbe::hasFragmentIndex(path));

    const Decoded sound(path);
    EXPECT_NEAR(sound.seconds(), 5.0, kCodecFrameSeconds);
    // The first block began at 0, under the codec's priming, which plays as silence.
    EXPECT_NEAR(sound.firstSoundSeconds(), kCodecFrameSeconds, 0.003);
    EXPECT_NEAR(sound.rms(0.5, 4.5), kToneRms, 0.02);
    EXPECT_NEAR(sound.frequency(0.5, 4.5), kToneHz, 2);
}

TEST(AudioEncoderFile, LostBlocksAndPausesKeepLaterSoundOnTheClock)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("microphone.m4a"));
    CapturedMessages log;
    const std::unique_ptr<AudioEncoder> encoder = startEncoder(path);
    ASSERT_TRUE(encoder);
    ToneFeeder feeder(*encoder, AudioFormat());
    // Blocks 0 to 49 fill the first second; the next range starts at block 60, which begins at 1.2
    // s.
    feeder.feedRange(0, 50);
    // 1.0 … 1.2 s never arrive.
    feeder.feedRange(60, 140);
    // Handed in just before the pause: still queued when it comes, and kept.
    for (int block = 140; block < 150; ++block)
        feeder.feed(block);
    encoder->pause();
    // Two seconds of real time pass, but block 150 still goes in with 3020 ms. Were the pause
    // written into the file, the length would come out near 7 s.
    QThread::msleep(2000); // the recording clock stands still
    encoder->resume();
    feeder.feedRange(150, 200);
    for (int block = 200; block < 205; ++block) // a silent mark at 4.0 … 4.1 s
        feeder.feed(block, 0.0);
    feeder.feedRange(205, 250);
    encoder->stop();

    const Decoded sound(path);
    EXPECT_NEAR(sound.seconds(), 5.0, kCodecFrameSeconds);
    // The windows stay some 20 to 30 ms clear of each edge, because codec frames of 21 ms blur the
    // change between tone and silence.
    EXPECT_LT(sound.rms(1.03, 1.17), 0.02);
    EXPECT_NEAR(sound.rms(1.25, 1.5), kToneRms, 0.02);
    EXPECT_NEAR(sound.rms(2.8, 2.98), kToneRms, 0.02);
    EXPECT_NEAR(sound.rms(3.02, 3.2), kToneRms, 0.02);
    EXPECT_NEAR(sound.rms(3.8, 3.97), kToneRms, 0.02);
    // If sound after the pause had slid by a few blocks, tone would show up in this silent mark.
    EXPECT_LT(sound.rms(4.03, 4.07), 0.02);
    EXPECT_NEAR(sound.rms(4.13, 4.9), kToneRms, 0.02);
    // One fill, for the ten lost blocks; the pause must not cause another.
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("按录制时钟补静音")), 1);
}

TEST(AudioEncoderFile, LateDeliveryDoesNotCutTheSound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("system_audio.m4a"));
    CapturedMessages log;
    const std::unique_ptr<AudioEncoder> encoder = startEncoder(path);
    ASSERT_TRUE(encoder);
    ToneFeeder feeder(*encoder, AudioFormat());
    // Blocks reach the encoder up to 60 ms after they were captured, unevenly.
    for (int block = 0; block < 150; ++block) {
        feeder.waitForRoom();
        // Delays run 0, 37, 13, 50 and so on within 0 to 60 ms. Block 1 is handed in at 77 ms and
        // block 2 at 73 ms, so hand-in times can even step backwards.
        feeder.feed(block, kAmplitude, (block * 37) % 61);
    }
    encoder->stop();

    const Decoded sound(path);
    EXPECT_NEAR(sound.seconds(), 3.0, kCodecFrameSeconds);
    // Steps through the file in 10 ms windows, so even a short gap pulls one of them below 0.25,
    // against about 0.354 for the plain tone.
    for (double t = 0.05; t < 2.94; t += 0.01)
        ASSERT_GT(sound.rms(t, t + 0.01), 0.25) << "gap at " << t << " s";
    // Neither filling nor cutting by the clock may be logged, as no sound was missing.
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("按录制时钟")), 0);
}

TEST(AudioEncoderFile, InputFormatsAreConvertedNotMisread)
{
    struct Case
    {
        const char* name;
        AudioFormat format;
    };
    const Case cases[] = {
        {"44.1 kHz 16-bit", {44100, 2, 16, false, false}},
        {"planar float", {48000, 2, 32, true, true}},
        {"44.1 kHz planar float", {44100, 2, 32, true, true}},
        {"8-bit", {48000, 2, 8, false, false}},
        {"24-bit", {48000, 2, 24, false, false}},
        {"32-bit", {48000, 2, 32, false, false}},
        {"64-bit float", {48000, 2, 64, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("system_audio.m4a"));
        const std::unique_ptr<AudioEncoder> encoder = startEncoder(path, c.format);
        ASSERT_TRUE(encoder);
        // The feeder makes the tone in the case's own format, so the same 1000 Hz and 2 s are
        // expected from each case.
        ToneFeeder feeder(*encoder, c.format);
        feeder.feedRange(0, 100);
        encoder->stop();

        const Decoded sound(path);
        EXPECT_EQ(sound.channels, 2);
        EXPECT_NEAR(sound.seconds(), 2.0, kCodecFrameSeconds);
        EXPECT_NEAR(sound.rms(0.2, 1.8), kToneRms, 0.02);
        // Length and pitch expose a misread rate: 88200 frames taken as 48000 Hz would last 1.84 s
        // and sound at about 1088 Hz.
        EXPECT_NEAR(sound.frequency(0.2, 1.8), kToneHz, 2);
    }
}

TEST(AudioEncoderFile, FirstBlockIsPlacedAtItsRecordingTime)
{
    struct Case
    {
        bool startTimeSet;
        qint64 recordTimeMs;
        double soundStarts;
        double soundEnds;
    };
    const Case cases[] = {
        // 20 ms handed in at 140 ms began at 120 ms.
        {true, 140, 0.120, 0.620},
        // Handed in at 0: it lies before the start, and the codec's priming covers the
        // first frame of the recording.
        {true, 0, kCodecFrameSeconds, 0.480},
        // Without the clock the sound simply follows the priming.
        {false, 140, kCodecFrameSeconds, kCodecFrameSeconds + 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start time set " << c.startTimeSet << " at " << c.recordTimeMs);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("microphone.m4a"));
        const std::unique_ptr<AudioEncoder> encoder = startEncoder(path, AudioFormat(), c.startTimeSet);
        ASSERT_TRUE(encoder);
        // 25 blocks of 960 frames are 0.5 s. In the second case the first block covers -20 to 0
        // ms, so 24 blocks remain and the sound ends at 480 ms.
        for (int block = 0; block < 25; ++block)
            encoder->submitAudioData(toneBlock(AudioFormat(), block * 960, 960), c.recordTimeMs + block * 20);
        encoder->stop();

        const Decoded sound(path);
        EXPECT_NEAR(sound.firstSoundSeconds(), c.soundStarts, 0.003);
        EXPECT_NEAR(sound.seconds(), c.soundEnds, kCodecFrameSeconds);
    }
}

TEST(AudioEncoderFile, RefusalsAndImpossibleBlocksAreReported)
{
    QTemporaryDir dir;
    CapturedMessages log;
    AudioEncoder encoder;
    // Starting before initialize() must be refused with a warning.
    EXPECT_FALSE(encoder.start());
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("音频编码器未初始化")), 1);
    QSignalSpy initialized(&encoder, &AudioEncoder::initialized);
    const QString path = dir.filePath(QStringLiteral("system_audio.m4a"));
    ASSERT_TRUE(encoder.initialize(configFor(path), AudioFormat()));
    // The second call is refused and does not signal again, so the count below stays at 1.
    EXPECT_FALSE(encoder.initialize(configFor(path), AudioFormat()));
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("音频编码器已初始化")), 1);
    EXPECT_EQ(initialized.count(), 1);
    ASSERT_TRUE(encoder.start());

    struct Case
    {
        int bytes, channels, bits;
        bool planar;
        const char* warning;
    };
    // 1001 bytes do not divide by 2 channels of 2 bytes, 4 bits make zero whole bytes per sample,
    // and 12 bits is no format the encoder can switch to.
    const Case cases[] = {
        {1001, 2, 16, true, "planar data size is not aligned with channels and sample width"},
        {1000, 2, 4, true, "invalid bytesPerSample"},
        {1200, 2, 12, false, "[AudioEnc] 格式切换失败，丢弃本块音频"},
    };
    for (const Case& c : cases) {
        AudioData data;
        data.data = QByteArray(c.bytes, '\0');
        data.channels = c.channels;
        data.bitsPerSample = c.bits;
        data.isNonInterleaved = c.planar;
        encoder.submitAudioData(data, 100);
        const QString warning = QString::fromUtf8(c.warning);
        // The warning may come later from the encoder's own work, so the test waits up to 5 s for
        // it before sending the next block.
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return log.count(QtWarningMsg, warning) > 0; }, 5000)) << c.warning;
    }
    encoder.stop();
    // The dropped blocks must leave a file that can still be read.
    EXPECT_TRUE(MediaProbe::probe(path).ok);
}
