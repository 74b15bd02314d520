/*
 * Checks mixing and time-stretching on short interleaved 16-bit buffers, without any sound device.
 * The mixer sums two sources into one buffer, and the stretcher turns a block of input frames into
 * the number of output frames asked for. The stretcher counts in frames, so a stereo buffer holds
 * twice as many values as the counts passed with it.
 */
#include "editing/AudioMix.h"
#include "editing/AudioStretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

QByteArray samples(std::initializer_list<qint16> values)
{
    QByteArray bytes(qsizetype(values.size() * 2), Qt::Uninitialized);
    std::memcpy(bytes.data(), values.begin(), size_t(bytes.size()));
    return bytes;
}

TEST(AudioMix, SaturatesStereo16AndPassesOtherLayoutsThrough)
{
    AudioMix mix;
    mix.setChannels(2);
    mix.setFormat(AV_SAMPLE_FMT_S16);
    QByteArray out(8, '\0');
    // 30000 + 10000 = 40000 is held at 32767 and the negative pair at -32768; plain 16-bit
    // addition would wrap to the opposite sign.
    mix.process(out, samples({30000, -30000, 100, -5}), samples({10000, -10000, 23, 5}));
    EXPECT_EQ(out, samples({32767, -32768, 123, 0}));

    AudioMix other;
    other.setChannels(1);
    other.setFormat(AV_SAMPLE_FMT_S16);
    // Mono is not mixed: the first source comes through whole and the nines of the second leave no
    // trace.
    other.process(out, samples({1, 2, 3, 4}), samples({9, 9, 9, 9}));
    EXPECT_EQ(out, samples({1, 2, 3, 4}));
}

std::vector<short> sine(int frames, double hz = 440.0)
{
    std::vector<short> s(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        s[size_t(i) * 2] = s[size_t(i) * 2 + 1] = short(12000 * std::sin(2 * M_PI * hz * i / 48000.0));
    return s;
}

TEST(AudioStretch, SpeedOneCopiesAndSmallChangesAreIgnored)
{
    AudioStretch stretch;
    stretch.setSampleRate(48000);
    stretch.setSpeed(1.0005);
    EXPECT_EQ(stretch.speed(), 1.0);
    const std::vector<short> in = sine(480);
    std::vector<short> out(600 * 2, 77);
    EXPECT_EQ(stretch.Process(480, in.data(), out.data(), 600), 480);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
    EXPECT_EQ(out[480 * 2], 77) << "the rest is not written";
}

TEST(AudioStretch, DoubleSpeedWritesEveryRequestedFrame)
{
    AudioStretch stretch;
    stretch.setSampleRate(48000);
    stretch.setChannels(2);
    stretch.setSpeed(2.0);
    const std::vector<short> in = sine(960 * 100);
    std::vector<short> out(480 * 2);
    qint64 written = 0;
    double energy = 0;
    for (int request = 0; request < 100; ++request) {
        ASSERT_EQ(stretch.Process(960, in.data() + size_t(request) * 960 * 2, out.data(), 480), 480);
        written += 480;
        // The first 20 requests stay out of the level, so the divisor below counts 80 requests of
        // 480 frames with two samples each.
        if (request >= 20) {
            for (short s : out)
                energy += double(s) * s;
        }
    }
    EXPECT_EQ(written, 48000);
    // Once SoundTouch is primed the output carries the tone at its level (rms ≈ 12000/√2).
    const double rms = std::sqrt(energy / (80.0 * 480 * 2));
    EXPECT_GT(rms, 6000);
    EXPECT_LT(rms, 10000);

    stretch.flush();
    // A request without input still gets its full 480 frames, filled with silence.
    ASSERT_EQ(stretch.Process(0, nullptr, out.data(), 480), 480);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](short s) { return s == 0; })) << "nothing survives a flush";
}

} // namespace
