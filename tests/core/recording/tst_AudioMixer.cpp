#include "recording/AudioMixer.h"
#include "AudioTestData.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace AudioTestData;

namespace {

constexpr int kChunkFrames = 960; // 20 ms at 48000 Hz

AudioMixer mixerOf(const AudioFormat& format, int sources)
{
    AudioMixer mixer;
    mixer.reset(sources);
    mixer.setFormat(format);
    return mixer;
}

} // namespace

TEST(AudioMixer, SumsSaturateInBothMixFormats)
{
    struct Case {
        double a, b, expected;
    };
    for (const Case& c : {Case{30000, 10000, 32767}, Case{-30000, -10000, -32768}, Case{1000, -250, 750}}) {
        AudioMixer mixer = mixerOf(int16Stereo(), 2);
        mixer.append(0, int16Block(qint16(c.a), kChunkFrames));
        mixer.append(1, int16Block(qint16(c.b), kChunkFrames));
        const std::vector<qint16> mixed = samplesOf<qint16>(mixer.mixReady());
        ASSERT_EQ(mixed.size(), std::size_t(kChunkFrames * 2));
        for (const qint16 sample : mixed)
            ASSERT_EQ(sample, qint16(c.expected)) << c.a << " + " << c.b;
    }
    for (const Case& c : {Case{0.75, 0.5, 1.0}, Case{-0.75, -0.5, -1.0}, Case{0.25, 0.125, 0.375}}) {
        AudioMixer mixer = mixerOf(floatStereo(), 2);
        mixer.append(0, floatBlock(float(c.a), kChunkFrames));
        mixer.append(1, floatBlock(float(c.b), kChunkFrames));
        const std::vector<float> mixed = samplesOf<float>(mixer.mixReady());
        ASSERT_EQ(mixed.size(), std::size_t(kChunkFrames * 2));
        for (const float sample : mixed)
            ASSERT_EQ(sample, float(c.expected)) << c.a << " + " << c.b;
    }
}

TEST(AudioMixer, MixesAtThePaceOfTheSmallestBufferAndOnlyWholeChunks)
{
    AudioMixer mixer = mixerOf(int16Stereo(), 3);
    EXPECT_EQ(mixer.chunkBytes(), 3840);
    mixer.append(0, int16Block(100, 1250)); // 5000 bytes
    mixer.append(1, int16Block(20, 300));   // 1200 bytes
    // Buffer 2 never receives anything and holds nobody back.
    const std::vector<qint16> mixed = samplesOf<qint16>(mixer.mixReady());
    ASSERT_EQ(mixed.size(), 600u) << "one block of 300 frames";
    for (const qint16 sample : mixed)
        ASSERT_EQ(sample, 120);
    EXPECT_EQ(mixer.bufferedBytes(0), 3800);
    EXPECT_EQ(mixer.bufferedBytes(1), 0);
    EXPECT_FALSE(mixer.hasData(2));

    // No buffer holds a chunk: nothing is mixed.
    EXPECT_TRUE(mixer.mixReady().isEmpty());
    EXPECT_EQ(mixer.bufferedBytes(0), 3800);

    // A late tick mixes every chunk that is ready, not just one.
    mixer.append(0, int16Block(100, 3 * kChunkFrames));
    mixer.append(1, int16Block(20, 3 * kChunkFrames));
    const std::vector<qint16> late = samplesOf<qint16>(mixer.mixReady());
    ASSERT_EQ(late.size(), std::size_t(3 * kChunkFrames * 2));
    for (const qint16 sample : late)
        ASSERT_EQ(sample, 120);
    EXPECT_EQ(mixer.bufferedBytes(0), 3800);
    EXPECT_EQ(mixer.bufferedBytes(1), 0);
}

TEST(AudioMixer, MixAllTakesTheLastPartialChunks)
{
    AudioMixer mixer = mixerOf(int16Stereo(), 2);
    mixer.append(0, int16Block(7, 250)); // 1000 bytes
    mixer.append(1, int16Block(3, 150)); // 600 bytes
    EXPECT_TRUE(mixer.mixReady().isEmpty());
    const std::vector<qint16> mixed = samplesOf<qint16>(mixer.mixAll());
    ASSERT_EQ(mixed.size(), 500u);
    for (std::size_t i = 0; i < mixed.size(); ++i)
        ASSERT_EQ(mixed[i], i < 300 ? 10 : 7) << "sample " << i;
    EXPECT_EQ(mixer.bufferedBytes(0), 0);
    EXPECT_EQ(mixer.bufferedBytes(1), 0);
}

TEST(AudioMixer, ConvertsEveryBlockToTheMixFormatOnArrival)
{
    struct Case {
        const char* name;
        AudioData block;
        std::vector<qint16> expected; // interleaved stereo 16-bit
    };
    const auto int24 = [](std::vector<quint32> values) {
        QByteArray bytes;
        for (const quint32 v : values)
            bytes.append(char(v & 0xff)).append(char((v >> 8) & 0xff)).append(char((v >> 16) & 0xff));
        return bytes;
    };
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
        mixer.append(0, c.block);
        EXPECT_EQ(samplesOf<qint16>(mixer.mixAll()), c.expected) << c.name;
    }

    // Into a float mix.
    AudioMixer mixer = mixerOf(floatStereo(), 2);
    mixer.append(0, block(bytesOf<qint16>({16384, -8192}), 48000, 2, 16, false));
    mixer.append(1, block(bytesOf<float>({0.25f, 0.25f}), 48000, 2, 32, true));
    EXPECT_EQ(samplesOf<float>(mixer.mixAll()), (std::vector<float>{0.75f, 0.0f}));
}

TEST(AudioMixer, ResamplesOtherRatesKeepingTheLength)
{
    AudioMixer mixer = mixerOf(int16Stereo(), 1);
    for (int i = 0; i < 10; ++i)
        mixer.append(0, floatBlock(0.5f, 240, 2, 24000)); // 10 x 10 ms
    const std::vector<qint16> mixed = samplesOf<qint16>(mixer.mixAll());
    const int frames = int(mixed.size() / 2);
    EXPECT_NEAR(frames, 4800, 2) << "100 ms at 48000 Hz";
    for (int i = 100; i < frames - 100; ++i)
        ASSERT_NEAR(mixed[std::size_t(i) * 2], 16384, 2) << "frame " << i;
}

TEST(AudioMixer, DropsBlocksThatCannotBeReadAndReportsACapOverflow)
{
    AudioMixer mixer = mixerOf(int16Stereo(), 2);
    for (const AudioData& bad : {block(QByteArray(12, 0), 48000, 2, 12, false),
                                 block(QByteArray(12, 0), 48000, 0, 16, false),
                                 block(QByteArray(10, 0), 48000, 2, 16, false, true)}) {
        EXPECT_FALSE(mixer.append(0, bad));
        EXPECT_EQ(mixer.bufferedBytes(0), 0);
    }
    EXPECT_FALSE(mixer.append(5, int16Block(1, 10))) << "an index without buffer is ignored";

    const int capFrames = int(mixer.capBytes() / 4);
    EXPECT_EQ(capFrames, 48000);
    EXPECT_FALSE(mixer.append(1, int16Block(1, capFrames)));
    EXPECT_TRUE(mixer.append(1, int16Block(1, 1)));
    EXPECT_FALSE(mixer.mixReady().isEmpty());
    EXPECT_LT(mixer.bufferedBytes(1), mixer.chunkBytes());
}
