// The sixteen-pixels-at-a-time row code gives the bytes of the narrower code it stands in for:
// a row converted whole (the wide code) against the same row converted in pieces too short for
// it, and the shadow blend against blendPixel().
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
    std::vector<std::uint8_t> whole(2 * width + width), pieces(whole.size());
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

TEST(WideRows, YuvToBgraWholeEqualsInPieces)
{
    for (const auto format : {PixelBuffer::Format::NV12VideoRange, PixelBuffer::Format::I420}) {
        SCOPED_TRACE(format == PixelBuffer::Format::I420 ? "I420" : "NV12");
        constexpr int width = 80, height = 12;
        auto buffer = PixelBufferRef::adopt(PixelBuffer::create(format, width, height));
        for (int plane = 0; plane < buffer->planeCount(); ++plane) {
            const auto bytes = noise(std::size_t(buffer->planeStride(plane)) * buffer->planeHeight(plane), 3 + plane);
            std::copy(bytes.begin(), bytes.end(), buffer->planeData(plane));
        }
        auto frame = GPUFrame::createFromPixelBuffer(buffer.get(), width, height);
        const Source source = sourceOf(*frame);
        std::vector<std::uint8_t> whole(4 * width), pieces(4 * width);
        for (int y = 0; y < height; ++y) {
            yuvToBgraRow(source, y, 0, width, whole.data());
            for (int x = 0; x < width; x += 6)
                yuvToBgraRow(source, y, x, std::min(width, x + 6), pieces.data());
            ASSERT_EQ(whole, pieces) << "row " << y;
        }
    }
}

TEST(WideRows, ShadowBlendEqualsBlendPixel)
{
    constexpr int n = 77;
    const auto target = noise(4 * n, 5);
    std::vector<float> alpha(n);
    for (int x = 0; x < n; ++x)
        alpha[std::size_t(x)] = x % 7 == 0 ? 0.f : x % 11 == 0 ? 1.f : x % 13 == 0 ? -0.5f : float(x) / n;
    std::vector<std::uint8_t> wide = target, narrow = target;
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
