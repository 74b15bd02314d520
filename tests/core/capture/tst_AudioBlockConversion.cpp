// Turning delivered sound buffers into blocks, and reading stream formats.
#include "capture/AudioBlockConverter.h"
#include "capture/linux/PulseAudioCapture.h"

#include <pulse/sample.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Buffer = AudioBlockConverter::Buffer;

// The sample rate stays at its default, since the sizes and frame counts checked here do not
// depend on it.
AudioFormat planarFloatStereo()
{
    AudioFormat format;
    format.channels = 2;
    format.bitsPerSample = 32;
    format.isFloat = true;
    format.isNonInterleaved = true;
    return format;
}

// Copied with memcpy because a byte array does not promise alignment for float. The division
// rounds down, so 1 to 3 trailing bytes are left out.
std::vector<float> floats(const QByteArray& bytes)
{
    std::vector<float> values(std::size_t(bytes.size()) / sizeof(float));
    std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(float));
    return values;
}

TEST(AudioBlockConverter, PlanarFloatStereoIsInterleavedByteForByte)
{
    std::vector<float> left(1024), right(1024);
    for (int i = 0; i < 1024; ++i) {
        // Left samples are 0 or more and right ones -0.25 or less, so swapped planes or a plane
        // used twice would show in the byte comparison.
        left[std::size_t(i)] = float(i) / 1024.0f;
        right[std::size_t(i)] = -float(i) / 2048.0f - 0.25f;
    }
    const Buffer planes[] = {{left.data(), 4096}, {right.data(), 4096}};
    const AudioBlockConverter::Result result = AudioBlockConverter::convert(planes, planarFloatStereo());

    EXPECT_TRUE(result.convertedFromPlanar);
    ASSERT_EQ(result.bytes.size(), 8192);
    QByteArray expected;
    for (int i = 0; i < 1024; ++i) {
        expected.append(reinterpret_cast<const char*>(&left[std::size_t(i)]), 4);
        expected.append(reinterpret_cast<const char*>(&right[std::size_t(i)]), 4);
    }
    EXPECT_EQ(result.bytes, expected);

    // The format passed in still says planar although the bytes are interleaved by now, so the
    // block has to clear that flag. sampleCount counts frames, not single values: 8192 bytes / (2
    // channels * 4 bytes) = 1024.
    const AudioData block = AudioBlockConverter::makeBlock(result.bytes, planarFloatStereo(), 1234);
    EXPECT_EQ(block.sampleCount, 1024);
    EXPECT_EQ(block.channels, 2);
    EXPECT_EQ(block.bitsPerSample, 32);
    EXPECT_TRUE(block.isFloat);
    EXPECT_FALSE(block.isNonInterleaved);
    EXPECT_EQ(block.timestampMs, 1234);
}

TEST(AudioBlockConverter, InconsistentPlanarLayoutsGiveNoBytes)
{
    std::vector<float> a(256, 0.5f), b(128, 0.5f);
    // A planar layout that does not fit together is refused whole: unequal planes are not cut to
    // the shorter one, and a null plane is not replaced by silence.
    const Buffer unequal[] = {{a.data(), 1024}, {b.data(), 512}};
    const Buffer missingData[] = {{a.data(), 1024}, {nullptr, 1024}};
    const Buffer emptyFirst[] = {{a.data(), 0}, {a.data(), 0}};
    // Three bytes do not hold even one 4-byte sample.
    const Buffer tooShort[] = {{a.data(), 3}, {b.data(), 3}};
    for (std::span<const Buffer> buffers : {std::span<const Buffer>(unequal), std::span<const Buffer>(missingData),
                                            std::span<const Buffer>(emptyFirst), std::span<const Buffer>(tooShort),
                                            std::span<const Buffer>()}) {
        EXPECT_TRUE(AudioBlockConverter::convert(buffers, planarFloatStereo()).bytes.isEmpty());
    }
}

TEST(AudioBlockConverter, ChannelsWithoutABufferComeOutSilent)
{
    AudioFormat format = planarFloatStereo();
    format.channels = 3;
    std::vector<float> first = {1, 2}, second = {3, 4};
    // Eight bytes per plane are two floats, so two frames come out, and the third channel, which
    // has no plane listed, gets 0 in both.
    const Buffer planes[] = {{first.data(), 8}, {second.data(), 8}};
    const QByteArray bytes = AudioBlockConverter::convert(planes, format).bytes;
    EXPECT_EQ(floats(bytes), (std::vector<float>{1, 3, 0, 2, 4, 0}));
}

TEST(AudioBlockConverter, InterleavedAndSingleChannelBuffersAreJoinedInOrder)
{
    const QByteArray a("abcd"), b("efgh");
    // Outside the planar path a null or zero-size buffer is skipped, and the data around it joins
    // without a gap.
    const Buffer buffers[] = {{a.constData(), 4}, {nullptr, 4}, {b.constData(), 0}, {b.constData(), 4}};
    AudioFormat interleaved;
    // Still flagged as planar, but a single channel has nothing to interleave, so no conversion
    // may be reported.
    AudioFormat mono = planarFloatStereo();
    mono.channels = 1;
    for (const AudioFormat& format : {interleaved, mono}) {
        const AudioBlockConverter::Result result = AudioBlockConverter::convert(buffers, format);
        EXPECT_EQ(result.bytes, QByteArray("abcdefgh"));
        EXPECT_FALSE(result.convertedFromPlanar);
    }
}

TEST(PulseAudioCapture, StreamFormatsMapToAudioFormats)
{
    struct Case
    {
        pa_sample_format_t format;
        uint32_t rate;
        uint8_t channels;
        AudioFormat expected;
    };
    // A rate and channel count of 0 fall back to 48000 and 2, and an invalid sample format to
    // 16-bit integer.
    const Case cases[] = {
        {PA_SAMPLE_S16LE, 48000, 2, {48000, 2, 16, false, false}},
        {PA_SAMPLE_FLOAT32LE, 44100, 1, {44100, 1, 32, true, false}},
        {PA_SAMPLE_S32LE, 96000, 6, {96000, 6, 32, false, false}},
        {PA_SAMPLE_S16LE, 0, 0, {48000, 2, 16, false, false}},
        {PA_SAMPLE_INVALID, 48000, 2, {48000, 2, 16, false, false}},
    };
    for (const Case& c : cases) {
        const pa_sample_spec sampleSpec{c.format, c.rate, c.channels};
        EXPECT_EQ(PulseAudioCapture::audioFormatFromSampleSpec(&sampleSpec), c.expected) << int(c.format);
    }
    EXPECT_EQ(PulseAudioCapture::audioFormatFromSampleSpec(nullptr), AudioFormat());
}

} // namespace
