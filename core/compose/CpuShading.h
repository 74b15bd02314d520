#pragma once

#include "compose/CursorUniforms.h"
#include "compose/RowBandPool.h"
#include "compose/TransformUniforms.h"
#include "compose/YuvConversion.h"

#include <QRect>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class GPUFrame;

// The fragment programs of the GL compositor written out for the processor. Colours are floats
// 0..1 in r, g, b, a order; a fragment with alpha < 0 is discarded.
namespace CpuShading {

struct Vec4 {
    float r = 0, g = 0, b = 0, a = 0;
};

// One plane of a picture: 1 (luma, U, V), 2 (NV12 chroma) or 4 (BGRA) bytes per texel.
struct Plane {
    const std::uint8_t* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
    int channels = 4;
    bool opaque = false; // BGRA whose every alpha is 255
};

// A picture's planes: BGRA, or luma with NV12 or I420 chroma.
struct Source {
    bool yuv = false;
    Plane planes[3];
    int chromaPlanes = 0; // 1 NV12, 2 I420
    YuvConversion conversion;
};

inline std::uint8_t toUnorm8(float v)
{
    return std::uint8_t((v < 0.f ? 0.f : v > 1.f ? 1.f : v) * 255.f + 0.5f);
}

// BT.709 video-range codes of 8-bit BGRA as sums over the bytes themselves, with no division
// per pixel: a luma code is 16 + the kLuma-weighed channels, a chroma code 128 + kCb (kCr) times
// the blue (red) sum less the kK-weighed sum of the block's four pixels; each clamped to 0..255
// and rounded (toCode()).
namespace YuvCodes {
constexpr float kKr = 0.2126f, kKb = 0.0722f, kKg = 1.f - kKr - kKb;
constexpr float kLumaR = 219.f * kKr / 255.f, kLumaG = 219.f * kKg / 255.f, kLumaB = 219.f * kKb / 255.f;
constexpr float kCb = 224.f / (2.f * (1.f - kKb)) / (4.f * 255.f);
constexpr float kCr = 224.f / (2.f * (1.f - kKr)) / (4.f * 255.f);
} // namespace YuvCodes

inline std::uint8_t toCode(float level)
{
    return std::uint8_t((level < 0.f ? 0.f : level > 255.f ? 255.f : level) + 0.5f);
}

enum class Blend {
    Straight, // colour by source alpha, alpha over
    Premultiplied,
};

#if defined(__SSE2__)
// Clamps to 0..1 and rounds to bytes as toUnorm8 does, four channels at once.
inline void storeUnorm8(std::uint8_t* px, __m128 v)
{
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.f));
    const __m128i words = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.f)), _mm_set1_ps(0.5f)));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words, words), words);
    const std::int32_t out = _mm_cvtsi128_si32(bytes);
    std::memcpy(px, &out, 4);
}
#endif

inline void blendPixel(std::uint8_t* px, const Vec4& c, Blend blend)
{
    const float a = std::min(std::max(c.a, 0.f), 1.f);
    // Clear and opaque fragments give what the full formula gives, without reading the target.
    if (a <= 0.f)
        return;
#if defined(__SSE2__)
    if (a >= 1.f) {
        storeUnorm8(px, _mm_setr_ps(c.b, c.g, c.r, 1.f));
        return;
    }
    // Colour by k and alpha as it is, plus the target by 1 - a: the formula below, per lane.
    const float k = blend == Blend::Straight ? a : 1.f;
    const __m128 source = _mm_mul_ps(_mm_min_ps(_mm_setr_ps(c.b, c.g, c.r, a), _mm_set1_ps(1.f)),
                                     _mm_setr_ps(k, k, k, 1.f));
    std::int32_t bytes;
    std::memcpy(&bytes, px, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128 target = _mm_mul_ps(
        _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero)),
        _mm_set1_ps(1.f / 255.f));
    storeUnorm8(px, _mm_add_ps(source, _mm_mul_ps(target, _mm_set1_ps(1.f - a))));
#else
    if (a >= 1.f) {
        px[0] = toUnorm8(c.b);
        px[1] = toUnorm8(c.g);
        px[2] = toUnorm8(c.r);
        px[3] = 255;
        return;
    }
    const float keep = 1.f - a;
    const float k = blend == Blend::Straight ? a : 1.f;
    const float db = px[0] * (1.f / 255.f);
    const float dg = px[1] * (1.f / 255.f);
    const float dr = px[2] * (1.f / 255.f);
    const float da = px[3] * (1.f / 255.f);
    px[0] = toUnorm8(std::min(c.b, 1.f) * k + db * keep);
    px[1] = toUnorm8(std::min(c.g, 1.f) * k + dg * keep);
    px[2] = toUnorm8(std::min(c.r, 1.f) * k + dr * keep);
    px[3] = toUnorm8(a + da * keep);
#endif
}

// Whether the processor runs AVX2, which the eight- and sixteen-pixel code needs, and
// AVX-512 (sixteen lanes at once).
bool processorHasAvx2();
bool processorHasAvx512();

// Runs rows [0, rows) in bands on the row band pool, the calling thread included.
template <typename RowFunction>
void forEachRow(int rows, const RowFunction& row)
{
    RowBandPool& pool = RowBandPool::instance();
    const int bands = rows < 64 ? 1 : std::min(rows / 16, 4 * pool.threadCount());
    pool.run(rows, bands, [](void* context, int begin, int end) {
        const RowFunction& function = *static_cast<const RowFunction*>(context);
        for (int y = begin; y < end; ++y)
            function(y);
    }, const_cast<RowFunction*>(&row));
}

// The planes of the frame's buffer, with its YUV conversion.
Source sourceOf(const GPUFrame& frame);

// Pixels [x0, x1) of row y of a YUV source as BGRA bytes at out + 4 x: luma of the texel,
// chroma filtered linearly at the texel's centre.
void yuvToBgraRow(const Source& source, int y, int x0, int x1, std::uint8_t* out);
// The area of the YUV source as BGRA rows stride bytes apart (out is pixel (0, 0)), rows in
// parallel. Both compositors draw YUV layers from that picture: every tap reads one texture, not
// three, and the GL and the CPU compositor sample the very same texels.
void yuvToBgra(const Source& source, std::uint8_t* out, int stride, const QRect& area);

// The blur taps: Count taps at tau = k / (Count - 1) - 0.5, weighed exp(-falloff tau^2);
// directional blur 16 taps with falloff 6, radial 12 with falloff 8.
constexpr int kDirectionalTaps = 16, kDirectionalFalloff = 6;
constexpr int kRadialTaps = 12, kRadialFalloff = 8;
inline float blurTapPosition(int count, int k)
{
    return float(k) / float(count - 1) - 0.5f;
}
float blurTapWeight(int count, int falloff, int k);
// Every tap's weight, worked out once.
const float* directionalTapWeights();
const float* radialTapWeights();

// Rows 2 cy and 2 cy + 1 of a BGRA picture width pixels wide (width even) as limited-range
// BT.709: their lumas and the row of 4:2:0 chroma under them.
void bgraToYuv420Rows(const std::uint8_t* top, const std::uint8_t* bottom, int width,
                      std::uint8_t* lumaTop, std::uint8_t* lumaBottom, std::uint8_t* cb,
                      std::uint8_t* cr);

// A layer over a BGRA source.
Vec4 layerFragment(const TransformUniforms& u, const Source& source, float tx, float ty);
Vec4 shadowFragment(const TransformUniforms& u, float tx, float ty);
Vec4 ringFragment(const CursorUniforms& c, float tx, float ty);

} // namespace CpuShading
