// The eight-pixels-at-a-time layer shading gives what the one-pixel-at-a-time code gives, for
// every kind of layer draw: zoom, both blurs, corners, mirror, source region, rotation, partial
// opacity, a layer half off the target, and spans whose length is no multiple of eight. So do
// the fixed-point rows of a scaled opaque picture, within a level.
#include "capture/PixelBuffer.h"
#include "capture/PixelBufferRef.h"
#include "compose/GPUFrame.h"
#include "compose/GPULayerInfo.h"
#include "compose/LayerSpanShading.h"
#include "compose/ScaledLayerRows.h"
#include "compose/UniformBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

using namespace CpuShading;

namespace {

constexpr int kTargetWidth = 203, kTargetHeight = 117;

struct Case {
    const char* name;
    GPULayerInfo layer;
};

GPULayerInfo base()
{
    GPULayerInfo layer;
    layer.rect = QRectF(0.08, 0.1, 0.8, 0.75);
    return layer;
}

std::vector<Case> cases()
{
    std::vector<Case> list;
    list.push_back({"plain", base()});
    GPULayerInfo l = base();
    l.zoomFactor = 2;
    l.zoomCenter = QPointF(0.9, 0.3);
    list.push_back({"zoomed at the edge", l});
    l.motionBlurDir = QPointF(0.6, -0.8);
    l.motionBlurAmount = 0.7f;
    list.push_back({"directional blur", l});
    l = base();
    l.zoomFactor = 1.6f;
    l.zoomCenter = QPointF(0.4, 0.6);
    l.blurAmount = 0.9f;
    list.push_back({"radial blur", l});
    l = base();
    l.cornerRadius = 0.4;
    l.cornerRectRatio = 203.f * 0.8f / (117.f * 0.75f);
    l.mirrorHorizontal = true;
    l.opacity = 0.55f;
    list.push_back({"round corners, mirrored, half opaque", l});
    l = base();
    l.sourceRegion = QRectF(0.2, 0.1, 0.5, 0.6);
    l.rotation = 30;
    l.zoomFactor = 1.3f;
    list.push_back({"region, turned", l});
    l = base();
    l.rect = QRectF(-0.3, 0.5, 0.9, 0.8);
    l.motionBlurDir = QPointF(1, 0);
    l.motionBlurAmount = 0.2f;
    list.push_back({"off the target, blurred", l});
    l = base();
    l.zoomFactor = 2;
    l.zoomCenter = QPointF(0.5, 0.45);
    l.motionBlurDir = QPointF(0.8, 0.6);
    l.motionBlurAmount = 0.3f;
    list.push_back({"zoomed, blurred, every tap inside", l});
    l.mirrorHorizontal = true;
    list.push_back({"mirrored, zoomed, blurred, every tap inside", l});
    // Minified: eight pixels reach more than eight, and more than sixteen, texels.
    for (const double width : {0.35, 0.18}) {
        l = base();
        l.rect = QRectF(0.3, 0.2, width, 0.6);
        l.motionBlurDir = QPointF(0.8, 0.6);
        l.motionBlurAmount = 0.5f;
        list.push_back({width > 0.2 ? "smaller, blurred" : "small, blurred", l});
    }
    return list;
}

// Noise with every alpha, so blending, clamping and the corner mask all show.
PixelBufferRef noisePicture(int width, int height, unsigned seed)
{
    auto buffer = PixelBufferRef::adopt(PixelBuffer::create(PixelBuffer::Format::BGRA8, width, height));
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* line = buffer->planeData(0) + y * buffer->planeStride(0);
        for (int x = 0; x < 4 * width; ++x)
            line[x] = std::uint8_t(random());
    }
    return buffer;
}

// How many bytes the draw changed from the background.
int changedBytes(const std::vector<std::uint8_t>& drawn, const PixelBuffer& background)
{
    int changed = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i)
        changed += drawn[i] != background.planeData(0)[i];
    return changed;
}

int largestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

} // namespace

// Every case from a picture with alpha and from an opaque one (whose alpha is not filtered),
// blended straight and premultiplied, with the blur eight and (where the processor can)
// sixteen lanes at a time.
TEST(LayerSpanShading, EightAtATimeMatchesOneAtATime)
{
    auto picture = noisePicture(97, 61, 1);
    auto opaquePicture = noisePicture(97, 61, 3);
    for (int y = 0; y < 61; ++y) {
        for (int x = 0; x < 97; ++x)
            opaquePicture->planeData(0)[y * opaquePicture->planeStride(0) + 4 * x + 3] = 255;
    }
    auto frame = GPUFrame::createFromPixelBuffer(picture.get(), 97, 61);
    const auto background = noisePicture(kTargetWidth, kTargetHeight, 2);
    const int stride = background->planeStride(0);
    for (int variant = 0; variant < 8; ++variant) {
        const bool opaque = variant & 1;
        const Blend blend = variant & 2 ? Blend::Premultiplied : Blend::Straight;
        const int widest = variant & 4 ? 16 : 8;
        const PixelBuffer& source = opaque ? *opaquePicture : *picture;
        const Plane plane{source.planeData(0), source.planeStride(0), 97, 61, 4, opaque};
        for (const Case& c : cases()) {
            SCOPED_TRACE(std::string(c.name) + (opaque ? ", opaque" : "")
                         + (blend == Blend::Premultiplied ? ", premultiplied" : "") + ", lanes "
                         + std::to_string(widest));
            const TransformUniforms u = UniformBuilder::forLayer(c.layer, *frame, QSize(97, 61));
            const QuadInverse quad = QuadInverse::of(u, kTargetWidth, kTargetHeight);
            std::vector<std::uint8_t> scalar(background->planeData(0),
                                             background->planeData(0) + stride * kTargetHeight);
            std::vector<std::uint8_t> wide = scalar;
            // Spans of odd lengths and starts, so that partial groups of eight are exercised, in
            // the upper half; in the lower half the layer's own columns, as the compositor
            // passes them (a blur tap then often lies inside for the whole span).
            const int left = int(std::ceil(c.layer.rect.left() * kTargetWidth));
            const int right = int(std::floor(c.layer.rect.right() * kTargetWidth));
            for (int y = 0; y < kTargetHeight; ++y) {
                int x0 = (y * 7) % 13, x1 = kTargetWidth - (y * 5) % 11;
                if (y > kTargetHeight / 2) {
                    x0 = std::clamp(left, 0, kTargetWidth);
                    x1 = std::clamp(right, x0, kTargetWidth);
                }
                shadeLayerSpanScalar(u, plane, quad, y, x0, x1, scalar.data() + y * stride, blend);
                if (!shadeLayerSpanWide(u, plane, quad, y, x0, x1, wide.data() + y * stride, blend, widest))
                    GTEST_SKIP() << "the processor has no AVX2";
            }
            EXPECT_GT(changedBytes(scalar, *background), 1000);
            EXPECT_LE(largestDifference(scalar, wide), 1);
        }
    }
}

// An opaque picture drawn unturned and at full opacity is shaded in fixed-point rows, within a
// level of the one-pixel-at-a-time code: scaled down and up, zoomed at the edge, cut to a region,
// mirrored with round corners (their edge pixels drawn the general way), half off the target,
// with either blur (where a tap falls outside, drawn the general way). Every other draw is left
// to the general code.
TEST(LayerSpanShading, ScaledRowsMatchOneAtATime)
{
    if (!processorHasAvx2())
        GTEST_SKIP() << "the processor has no AVX2";
    auto picture = noisePicture(97, 61, 5);
    for (int y = 0; y < 61; ++y) {
        for (int x = 0; x < 97; ++x)
            picture->planeData(0)[y * picture->planeStride(0) + 4 * x + 3] = 255;
    }
    auto frame = GPUFrame::createFromPixelBuffer(picture.get(), 97, 61);
    const Plane plane{picture->planeData(0), picture->planeStride(0), 97, 61, 4, true};
    const auto background = noisePicture(kTargetWidth, kTargetHeight, 6);
    const int stride = background->planeStride(0);
    struct Scaled {
        const char* name;
        GPULayerInfo layer;
        bool rows; // drawn in fixed-point rows
    };
    std::vector<Scaled> list;
    for (const Case& c : cases()) {
        const GPULayerInfo& l = c.layer;
        list.push_back({c.name, l, l.rotation == 0 && l.opacity >= 1});
    }
    GPULayerInfo l = base();
    l.cornerRadius = 0.4;
    l.cornerRectRatio = 203.f * 0.8f / (117.f * 0.75f);
    l.mirrorHorizontal = true;
    list.push_back({"round corners, mirrored", l, true});
    l.cornerRadius = 1;
    l.rect = QRectF(0.3, 0.2, 0.3, 0.52);
    l.cornerRectRatio = 1;
    list.push_back({"a circle", l, true});
    l = base();
    l.rect = QRectF(0.4, 0.3, 0.2, 0.2);
    l.zoomFactor = 0.7f;
    list.push_back({"small, zoomed out", l, true});
    l = base();
    l.rect = QRectF(-0.5, -0.2, 1.2, 1.1);
    l.sourceRegion = QRectF(0.3, 0.2, 0.4, 0.5);
    list.push_back({"a region magnified, off the target", l, true});
    l = base();
    l.rotation = 90;
    list.push_back({"a quarter turn", l, false});

    for (const Scaled& c : list) {
        for (const Blend blend : {Blend::Straight, Blend::Premultiplied}) {
            SCOPED_TRACE(std::string(c.name) + (blend == Blend::Premultiplied ? ", premultiplied" : ""));
            const TransformUniforms u = UniformBuilder::forLayer(c.layer, *frame, QSize(97, 61));
            const QuadInverse quad = QuadInverse::of(u, kTargetWidth, kTargetHeight);
            std::vector<std::uint8_t> scalar(background->planeData(0),
                                             background->planeData(0) + stride * kTargetHeight);
            std::vector<std::uint8_t> rows = scalar;
            ScaledLayerRows scaled;
            const bool prepared = scaled.prepare(u, plane, quad, 0, kTargetWidth);
            EXPECT_EQ(prepared, c.rows);
            for (int y = 0; y < kTargetHeight; ++y) {
                shadeLayerSpanScalar(u, plane, quad, y, 0, kTargetWidth, scalar.data() + y * stride, blend);
                if (prepared)
                    scaled.shadeRow(y, rows.data() + y * stride, blend);
                else
                    shadeLayerSpan(u, plane, quad, y, 0, kTargetWidth, rows.data() + y * stride, blend);
            }
            EXPECT_GT(changedBytes(scalar, *background), 500);
            EXPECT_LE(largestDifference(scalar, rows), 1);
        }
    }
}
