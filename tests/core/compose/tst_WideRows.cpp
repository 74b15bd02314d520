// The sixteen-pixels-at-a-time row code gives the bytes of the narrower code it stands in for:
// a row converted whole (the wide code) against the same row converted in pieces too short for
// it, and the shadow and the premultiplied picture blends against blendPixel().
#include "capture/PixelBuffer.h"
#include "capture/PixelBufferRef.h"
#include "compose/CpuShading.h"
#include "compose/GPUFrame.h"
#include "compose/WideRows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace CpuShading;

namespace {

// The fixed seed gives the same bytes on every run and platform, so a mismatch can be repeated.
// Callers pass different seeds to keep their rows from being alike.
std::vector<std::uint8_t> noise(std::size_t bytes, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> data(bytes);
    for (auto& byte : data)
        byte = std::uint8_t(random());
    return data;
}

} // namespace

TEST(WideRows, BgraToYuvWholeEqualsInPieces)
{
    constexpr int width = 96;
    const auto top = noise(4 * width, 1), bottom = noise(4 * width, 2);
    // One buffer holds all the output: two luma rows of 96 bytes, then 48 bytes each of Cb and Cr,
    // 288 in all. Comparing the two buffers thus covers all planes at once.
    std::vector<std::uint8_t> whole(2 * width + width), pieces(whole.size());
    // One chroma sample covers two pixels across, so from has to be even for from / 2 to land on
    // the right sample. The pieces of eight keep to that.
    auto convert = [&](std::vector<std::uint8_t>& out, int from, int count) {
        bgraToYuv420Rows(top.data() + 4 * from, bottom.data() + 4 * from, count, out.data() + from,
                         out.data() + width + from, out.data() + 2 * width + from / 2,
                         out.data() + 2 * width + width / 2 + from / 2);
    };
    convert(whole, 0, width);
    for (int from = 0; from < width; from += 8)
        convert(pieces, from, 8);
    EXPECT_EQ(whole, pieces);
}

// BT.709 video-range codes of flat colours, both through the wide code (sixteen pixels) and the
// narrow one (the two left over).
TEST(WideRows, BgraToYuvGivesTheBt709Codes)
{
    struct Case {
        const char* name;
        std::uint8_t r, g, b;
        int y, cb, cr;
    };
    // Red, for example, has luma 16 + 219 * 0.2126 = 62.6, rounded to 63, and its Cr sits at the
    // upper end of the range, 240.
    const Case cases[] = {
        {"black", 0, 0, 0, 16, 128, 128},    {"white", 255, 255, 255, 235, 128, 128},
        {"grey", 128, 128, 128, 126, 128, 128}, {"red", 255, 0, 0, 63, 102, 240},
        {"green", 0, 255, 0, 173, 42, 26},   {"blue", 0, 0, 255, 32, 240, 118},
        {"desktop blue", 0x33, 0x66, 0x99, 97, 156, 104},
    };
    constexpr int width = 18;
    for (const Case& k : cases) {
        std::vector<std::uint8_t> row(4 * width);
        for (int x = 0; x < width; ++x) {
            row[std::size_t(4 * x)] = k.b;
            row[std::size_t(4 * x + 1)] = k.g;
            row[std::size_t(4 * x + 2)] = k.r;
            row[std::size_t(4 * x + 3)] = 255;
        }
        std::vector<std::uint8_t> luma(2 * width), cb(width / 2), cr(width / 2);
        // The same row serves as top and bottom, so each block of two by two pixels is one flat
        // colour and averaging cannot change its chroma.
        bgraToYuv420Rows(row.data(), row.data(), width, luma.data(), luma.data() + width, cb.data(), cr.data());
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(luma[std::size_t(x)], k.y) << k.name << " at " << x;
        for (int x = 0; x < width / 2; ++x) {
            ASSERT_EQ(cb[std::size_t(x)], k.cb) << k.name << " at " << x;
            ASSERT_EQ(cr[std::size_t(x)], k.cr) << k.name << " at " << x;
        }
    }
}

TEST(WideRows, YuvToBgraWholeEqualsInPieces)
{
    for (const auto format : {PixelBuffer::Format::NV12VideoRange, PixelBuffer::Format::I420}) {
        SCOPED_TRACE(format == PixelBuffer::Format::I420 ? "I420" : "NV12");
        constexpr int width = 80, height = 12;
        // adopt() takes over the reference create() returns, so there is no release() here.
        auto buffer = PixelBufferRef::adopt(PixelBuffer::create(format, width, height));
        for (int plane = 0; plane < buffer->planeCount(); ++plane) {
            // Filling by stride covers any row padding as well. Noise also holds codes outside the
            // video range, so both ways of converting have to limit their results alike.
            const auto bytes = noise(std::size_t(buffer->planeStride(plane)) * buffer->planeHeight(plane), 3 + plane);
            std::copy(bytes.begin(), bytes.end(), buffer->planeData(plane));
        }
        auto frame = GPUFrame::createFromPixelBuffer(buffer.get(), width, height);
        const Source source = sourceOf(*frame);
        std::vector<std::uint8_t> whole(4 * width), pieces(4 * width);
        for (int y = 0; y < height; ++y) {
            yuvToBgraRow(source, y, 0, width, whole.data());
            // The row's start is passed for each piece, since the function places pixels by their
            // x. Pieces of six do not divide 80, and std::min() ends the last one at 80, after two
            // pixels.
            for (int x = 0; x < width; x += 6)
                yuvToBgraRow(source, y, x, std::min(width, x + 6), pieces.data());
            ASSERT_EQ(whole, pieces) << "row " << y;
        }
    }
}

TEST(WideRows, ShadowBlendEqualsBlendPixel)
{
    // 77 is 4 * 16 + 13, so a rest remains after the groups of sixteen.
    constexpr int n = 77;
    const auto target = noise(4 * n, 5);
    std::vector<float> alpha(n);
    // The first match wins: 0 and 55 get 0 and 1, 26 gets -0.5, and 10 falls through to 10 / 77.
    // Zero and negative alpha must leave the target as it was.
    for (int x = 0; x < n; ++x)
        alpha[std::size_t(x)] = x % 7 == 0 ? 0.f : x % 11 == 0 ? 1.f : x % 13 == 0 ? -0.5f : float(x) / n;
    std::vector<std::uint8_t> wide = target, narrow = target;
    // Returns how many pixels were blended from the left; the loop takes up exactly there, as
    // blending a pixel twice would darken it twice.
    const int done = WideRows::blendBlack(wide.data(), alpha.data(), n);
    for (int x = done; x < n; ++x) {
        if (alpha[std::size_t(x)] > 0.f)
            blendPixel(wide.data() + 4 * x, Vec4{0, 0, 0, alpha[std::size_t(x)]}, Blend::Straight);
    }
    for (int x = 0; x < n; ++x) {
        if (alpha[std::size_t(x)] > 0.f)
            blendPixel(narrow.data() + 4 * x, Vec4{0, 0, 0, alpha[std::size_t(x)]}, Blend::Straight);
    }
    EXPECT_EQ(wide, narrow);
}

// Clear, opaque (a run of eight of them too: a whole group of the wide code) and partly
// covering texels, with colours past their alpha as a careless premultiplication leaves them.
TEST(WideRows, PremultipliedBlendEqualsBlendPixel)
{
    // 93 is 5 * 16 + 13, which again leaves a rest for the narrow code.
    constexpr int n = 93;
    const auto target = noise(4 * n, 7);
    auto source = noise(4 * n, 8);
    for (int x = 0; x < n; ++x) {
        std::uint8_t& alpha = source[std::size_t(4 * x + 3)];
        alpha = x % 5 == 0 ? 0 : (x >= 16 && x < 24) || x % 9 == 0 ? 255 : alpha;
    }
    std::vector<std::uint8_t> wide = target, narrow = target;
    const int done = WideRows::blendPremultiplied(source.data(), wide.data(), n);
    const auto blend = [&](std::vector<std::uint8_t>& line, int x) {
        // The texel's bytes are blue, green, red, alpha while Vec4 takes red first, so t[2] and
        // t[0] change places.
        const std::uint8_t* t = source.data() + 4 * x;
        const float level = 1.f / 255.f;
        blendPixel(line.data() + 4 * x, Vec4{t[2] * level, t[1] * level, t[0] * level, t[3] * level},
                   Blend::Premultiplied);
    };
    // The wide result gets only its rest from blend(), the narrow one all its pixels, so any
    // difference comes from the part blendPremultiplied() did.
    for (int x = done; x < n; ++x)
        blend(wide, x);
    for (int x = 0; x < n; ++x)
        blend(narrow, x);
    EXPECT_EQ(wide, narrow);
}
