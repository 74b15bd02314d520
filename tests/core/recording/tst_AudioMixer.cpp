/*
 * Checks AudioMixer as a plain calculation: a test hands it blocks for numbered sources, says what
 * the clock reads and compares the mix sample by sample. Nothing here sleeps, since time comes in
 * only as arguments and block timestamps. mixDue returns what is ready at the given time, while
 * mixAll takes everything that is left. A timestamp marks the end of a block, so its start follows
 * from its length. Stereo samples are interleaved, so expected sample counts are twice the frame
 * counts.
 */
#include "recording/AudioMixer.h"
#include "AudioTestData.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace AudioTestData;

namespace {

constexpr int kChunkFrames = 960; // 20 ms at 48000 Hz
constexpr qint64 kNowMs = 1'767'000'000'000; // the clock's reading when nothing else is said

AudioMixer mixerOf(const AudioFormat& format, int sources)
{
    AudioMixer mixer;
    mixer.reset(sources);
    mixer.setFormat(format);
    return mixer;
}

// The block with its last sample made at endMs.
AudioData endingAt(AudioData block, qint64 endMs)
{
    block.timestampMs = endMs;
    return block;
}

} // namespace

TEST(AudioMixer, SumsSaturateInBothMixFormats)
{
    struct Case {
        double a, b, expected;
    };
    // 40000 is over the 16-bit limit and stops at 32767, -40000 stops at -32768, and 750 is in
    // range and comes through unchanged.
    for (const Case& c : {Case{30000, 10000, 32767}, Case{-30000, -10000, -32768}, Case{1000, -250, 750}}) {
        AudioMixer mixer = mixerOf(int16Stereo(), 2);
        mixer.append(0, int16Block(qint16(c.a), kChunkFrames), kNowMs);
        mixer.append(1, int16Block(qint16(c.b), kChunkFrames), kNowMs);
        // Both sources have delivered the same 20 ms, so the whole chunk is due without waiting
        // for the deadline: 960 frames, 1920 samples.
        const std::vector<qint16> mixed = samplesOf<qint16>(mixer.mixDue(kNowMs).data);
        ASSERT_EQ(mixed.size(), std::size_t(kChunkFrames * 2));
        for (const qint16 sample : mixed)
            ASSERT_EQ(sample, qint16(c.expected)) << c.a << " + " << c.b;
    }
    // These values and their sums are exact in binary floating point, so the check can ask for
    // equality.
    for (const Case& c : {Case{0.75, 0.5, 1.0}, Case{-0.75, -0.5, -1.0}, Case{0.25, 0.125, 0.375}}) {
        AudioMixer mixer = mixerOf(floatStereo(), 2);
        mixer.append(0, floatBlock(float(c.a), kChunkFrames), kNowMs);
        mixer.append(1, floatBlock(float(c.b), kChunkFrames), kNowMs);
        const std::vector<float> mixed = samplesOf<float>(mixer.mixDue(kNowMs).data);
        ASSERT_EQ(mixed.size(), std::size_t(kChunkFrames * 2));
        for (const float sample : mixed)
            ASSERT_EQ(sample, float(c.expected)) << c.a << " + " << c.b;
    }
}

TEST(AudioMixer, MixesOnTheClockOnceEveryApplicationHasDeliveredOrAtTheDeadline)
{
    AudioMixer mixer = mixerOf(int16Stereo(), 3);
    const qint64 t = kNowMs;
    // 0 … 40 ms and 0 … 20 ms of application 0 and 1; application 2 sends nothing yet.
    mixer.append(0, endingAt(int16Block(100, 2 * kChunkFrames), t + 40), t + 40);
    mixer.append(1, endingAt(int16Block(20, kChunkFrames), t + 20), t + 40);
    EXPECT_EQ(mixer.mixDue(t + 40).sampleCount, 0) << "application 2 may still send";
    EXPECT_TRUE(mixer.hasData(0) && mixer.hasData(1));
    EXPECT_FALSE(mixer.hasData(2));

    // A deadline later it counts as silence, up to the deadline.
    const AudioData due = mixer.mixDue(t + 25 + AudioMixer::kDeadlineMs);
    // The deadline reaches back to t + 25, and 25 ms at 48 frames per ms are 1200 frames.
    ASSERT_EQ(due.sampleCount, 1200) << "0 … 25 ms";
    EXPECT_EQ(due.timestampMs, t + 25) << "stamped by where it lies on the clock";
    // Application 1 ends after 960 frames, which is sample 1920: up to there 100 + 20, then
    // application 0 alone.
    const std::vector<qint16> samples = samplesOf<qint16>(due.data);
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], i < 2 * kChunkFrames ? 120 : 100) << "sample " << i;

    // What it sends for that time now is late; its sound after it is mixed in its place, and
    // once all three have delivered the mix goes out at once.
    mixer.append(2, endingAt(int16Block(3, kChunkFrames), t + 30), t + 30);
    // Application 2's block covers 10 … 30 ms, of which 10 … 25 ms are already mixed; this one
    // takes application 1 on to 40 ms.
    mixer.append(1, endingAt(int16Block(20, kChunkFrames), t + 40), t + 40);
    const AudioData next = mixer.mixDue(t + 40);
    // The three reach 40, 40 and 30 ms, so the mix ends at the earliest of them: 5 ms or 240
    // frames of 100 + 20 + 3.
    ASSERT_EQ(next.sampleCount, 240) << "25 … 30 ms: application 2 has delivered no further";
    EXPECT_EQ(next.timestampMs, t + 30);
    for (const qint16 sample : samplesOf<qint16>(next.data))
        ASSERT_EQ(sample, 123);
}

TEST(AudioMixer, MixAllTakesWhatIsLeft)
{
    AudioMixer mixer = mixerOf(int16Stereo(), 2);
    mixer.append(0, endingAt(int16Block(7, 240), kNowMs + 5), kNowMs); // 5 ms
    mixer.append(1, endingAt(int16Block(3, 144), kNowMs + 3), kNowMs); // 3 ms
    const AudioData last = mixer.mixAll();
    EXPECT_EQ(last.timestampMs, kNowMs + 5);
    const std::vector<qint16> mixed = samplesOf<qint16>(last.data);
    ASSERT_EQ(mixed.size(), 480u);
    // The shorter block covers 144 frames, 288 samples, where the sum is 10; after it the longer
    // one goes on alone.
    for (std::size_t i = 0; i < mixed.size(); ++i)
        ASSERT_EQ(mixed[i], i < 288 ? 10 : 7) << "sample " << i;
    EXPECT_EQ(mixer.mixAll().sampleCount, 0);
}

TEST(AudioMixer, ConvertsEveryBlockToTheMixFormatOnArrival)
{
    struct Case {
        const char* name;
        AudioData block;
        std::vector<qint16> expected; // interleaved stereo 16-bit
    };
    // Packs the low three bytes of each value, lowest byte first.
    const auto int24 = [](std::vector<quint32> values) {
        QByteArray bytes;
        for (const quint32 v : values)
            bytes.append(char(v & 0xff)).append(char((v >> 8) & 0xff)).append(char((v >> 16) & 0xff));
        return bytes;
    };
    // A float scales by 32768, so 0.5 gives 16384. An 8-bit sample is centred on 128: 0xc0 is 64
    // above it, times 256 is 16384. The 24-bit 0xedcba0 is negative, and dropping its low byte
    // rounds down to -0x1235, not towards zero. Planar data holds one channel after the other, so
    // 100 and 101 are both left samples.
    const std::vector<Case> cases = {
        {"float stereo", block(bytesOf<float>({0.5f, -0.25f}), 48000, 2, 32, true), {16384, -8192}},
        {"float mono to both channels", block(bytesOf<float>({0.5f, -1.0f}), 48000, 1, 32, true),
         {16384, 16384, -32768, -32768}},
        {"planar 16-bit", block(bytesOf<qint16>({100, 101, 200, 201}), 48000, 2, 16, false, true),
         {100, 200, 101, 201}},
        {"packed 24-bit", block(int24({0x123456, 0xedcba0}), 48000, 2, 24, false), {0x1234, -0x1235}},
        {"unsigned 8-bit", block(QByteArray("\xc0\x40", 2), 48000, 2, 8, false), {16384, -16384}},
        {"32-bit integer", block(bytesOf<qint32>({0x40000000, -0x40000000}), 48000, 2, 32, false),
         {16384, -16384}},
        {"64-bit float", block(bytesOf<double>({0.5, 0.25}), 48000, 2, 64, true), {16384, 8192}},
        {"torn last frame is left out", block(bytesOf<qint16>({1, 2, 3}), 48000, 2, 16, false), {1, 2}},
    };
    for (const Case& c : cases) {
        AudioMixer mixer = mixerOf(int16Stereo(), 1);
        mixer.append(0, c.block, kNowMs);
        EXPECT_EQ(samplesOf<qint16>(mixer.mixAll().data), c.expected) << c.name;
    }

    // Into a float mix.
    AudioMixer mixer = mixerOf(floatStereo(), 2);
    mixer.append(0, block(bytesOf<qint16>({16384, -8192}), 48000, 2, 16, false), kNowMs);
    mixer.append(1, block(bytesOf<float>({0.25f, 0.25f}), 48000, 2, 32, true), kNowMs);
    const AudioData mixed = mixer.mixAll();
    EXPECT_TRUE(mixed.isFloat);
    EXPECT_EQ(samplesOf<float>(mixed.data), (std::vector<float>{0.75f, 0.0f}));
}

TEST(AudioMixer, ResamplesOtherRatesKeepingTheLength)
{
    AudioMixer mixer = mixerOf(int16Stereo(), 1);
    // 240 frames at 24000 Hz are 10 ms, and each block ends where the next begins.
    for (int i = 0; i < 10; ++i) // 10 x 10 ms, one after the other
        mixer.append(0, endingAt(floatBlock(0.5f, 240, 2, 24000), kNowMs + 10 * (i + 1)), kNowMs);
    const std::vector<qint16> mixed = samplesOf<qint16>(mixer.mixAll().data);
    const int frames = int(mixed.size() / 2);
    EXPECT_NEAR(frames, 4800, 2) << "100 ms at 48000 Hz";
    // The outer 100 frames at each end are not compared, but the joins between blocks, 480 frames
    // apart, are, so a gap or click there fails.
    for (int i = 100; i < frames - 100; ++i)
        ASSERT_NEAR(mixed[std::size_t(i) * 2], 16384, 2) << "frame " << i;
}

TEST(AudioMixer, DropsBlocksThatCannotBeRead)
{
    AudioMixer mixer = mixerOf(int16Stereo(), 2);
    // In turn: a 12-bit sample size, no channels, and planar stereo whose 10 bytes are five
    // samples, which do not split into two equal planes.
    for (const AudioData& bad : {block(QByteArray(12, 0), 48000, 2, 12, false),
                                 block(QByteArray(12, 0), 48000, 0, 16, false),
                                 block(QByteArray(10, 0), 48000, 2, 16, false, true)})
        EXPECT_FALSE(mixer.append(0, bad, kNowMs));
    EXPECT_FALSE(mixer.append(5, int16Block(1, 10), kNowMs)) << "an index without a source is ignored";
    EXPECT_EQ(mixer.mixAll().sampleCount, 0);
}
