#include "recording/BgraToI420.h"

#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KORVANTA_BGRA_TO_I420_SIMD 1
#endif

namespace BgraToI420 {
namespace {
// BT.709 in limited range, 15 fractional bits: Y from one pixel, Cb and Cr from the sum of
// four (hence two more bits), each rounded.
constexpr int kYr = 5983, kYg = 20127, kYb = 2032;
constexpr int kUr = -3298, kUg = -11094, kUb = 14392;
constexpr int kVr = 14392, kVg = -13073, kVb = -1320;
constexpr int kYOffset = (16 << 15) + (1 << 14);
constexpr int kCOffset = (128 << 17) + (1 << 16);

// Simple loops over bytes, which the compiler turns into vector code where it can: what the
// AVX2 code leaves at a row's end, and processors without it.
void lumaRow(const std::uint8_t* bgra, int width, std::uint8_t* y)
{
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = bgra + 4 * x;
        y[x] = std::uint8_t((kYr * p[2] + kYg * p[1] + kYb * p[0] + kYOffset) >> 15);
    }
}

#ifdef KORVANTA_BGRA_TO_I420_SIMD
#pragma GCC push_options
#pragma GCC target("avx2")
// Sixteen pixels of two rows at a time with the same integer sums as the loops below, so the
// same bytes; returns the pixels done. Sums of products of 16-bit pairs (madd) and of
// neighbours (hadd) keep every term exact in 32 bits.
int rowPairAvx2(const std::uint8_t* top, const std::uint8_t* bottom, int width, std::uint8_t* yTop,
                std::uint8_t* yBottom, std::uint8_t* uRow, std::uint8_t* vRow)
{
    const __m128i yCoefficients = _mm_setr_epi16(kYb, kYg, kYr, 0, kYb, kYg, kYr, 0);
    const __m128i uCoefficients = _mm_setr_epi16(kUb, kUg, kUr, 0, kUb, kUg, kUr, 0);
    const __m128i vCoefficients = _mm_setr_epi16(kVb, kVg, kVr, 0, kVb, kVg, kVr, 0);
    const __m128i yOffset = _mm_set1_epi32(kYOffset);
    const __m128i cOffset = _mm_set1_epi32(kCOffset);
    // Four pixels' luma as 32-bit values.
    auto luma = [&](__m128i four) {
        const __m128i first = _mm_madd_epi16(_mm_cvtepu8_epi16(four), yCoefficients);
        const __m128i second = _mm_madd_epi16(_mm_cvtepu8_epi16(_mm_srli_si128(four, 8)), yCoefficients);
        return _mm_srai_epi32(_mm_add_epi32(_mm_hadd_epi32(first, second), yOffset), 15);
    };
    auto lumaOf16 = [&](const std::uint8_t* p, std::uint8_t* out) {
        const __m128i a = luma(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        const __m128i b = luma(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
        const __m128i c = luma(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)));
        const __m128i d = luma(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_packus_epi16(_mm_packus_epi32(a, b), _mm_packus_epi32(c, d)));
    };
    // Cb of two 2 x 2 blocks, then their Cr, from four pixels of each row.
    auto chroma = [&](const std::uint8_t* p, const std::uint8_t* q) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i firstTwo = _mm_add_epi16(_mm_cvtepu8_epi16(t), _mm_cvtepu8_epi16(b));
        const __m128i lastTwo = _mm_add_epi16(_mm_cvtepu8_epi16(_mm_srli_si128(t, 8)), _mm_cvtepu8_epi16(_mm_srli_si128(b, 8)));
        // Each block's b, g, r, a sums side by side.
        const __m128i blocks = _mm_unpacklo_epi64(_mm_add_epi16(firstTwo, _mm_srli_si128(firstTwo, 8)),
                                                  _mm_add_epi16(lastTwo, _mm_srli_si128(lastTwo, 8)));
        const __m128i sums = _mm_hadd_epi32(_mm_madd_epi16(blocks, uCoefficients), _mm_madd_epi16(blocks, vCoefficients));
        return _mm_srai_epi32(_mm_add_epi32(sums, cOffset), 17); // u0, u1, v0, v1
    };
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        lumaOf16(top + 4 * x, yTop + x);
        lumaOf16(bottom + 4 * x, yBottom + x);
        __m128i c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = chroma(top + 4 * (x + 4 * k), bottom + 4 * (x + 4 * k));
        // u0 u1 v0 v1 of each group to eight u then eight v.
        const __m128i lo = _mm_packus_epi32(c[0], c[1]); // u0 u1 v0 v1 u2 u3 v2 v3
        const __m128i hi = _mm_packus_epi32(c[2], c[3]);
        const __m128i bytes = _mm_packus_epi16(lo, hi); // u0 u1 v0 v1 u2 u3 v2 v3 u4 ...
        const __m128i order = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
        const __m128i planar = _mm_shuffle_epi8(bytes, order);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(uRow + x / 2), planar);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(vRow + x / 2), _mm_srli_si128(planar, 8));
    }
    return x;
}
#pragma GCC pop_options

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

void lumaRows(const std::uint8_t* top, const std::uint8_t* bottom, int from, int width, std::uint8_t* yTop,
              std::uint8_t* yBottom)
{
    lumaRow(top + 4 * from, width - from, yTop + from);
    lumaRow(bottom + 4 * from, width - from, yBottom + from);
}
} // namespace

void convert(const std::uint8_t* bgra, int stride, int width, int height, std::uint8_t* y, int yStride,
             std::uint8_t* u, int uStride, std::uint8_t* v, int vStride)
{
    for (int row = 0; row + 1 < height; row += 2) {
        const std::uint8_t* top = bgra + std::size_t(row) * stride;
        const std::uint8_t* bottom = top + stride;
        std::uint8_t* yTop = y + std::size_t(row) * yStride;
        std::uint8_t* yBottom = yTop + yStride;
        std::uint8_t* uRow = u + std::size_t(row / 2) * uStride;
        std::uint8_t* vRow = v + std::size_t(row / 2) * vStride;
        int done = 0;
#ifdef KORVANTA_BGRA_TO_I420_SIMD
        if (hasAvx2())
            done = rowPairAvx2(top, bottom, width, yTop, yBottom, uRow, vRow);
#endif
        lumaRows(top, bottom, done, width, yTop, yBottom);
        for (int x = done / 2; x < width / 2; ++x) {
            const std::uint8_t* p = top + 8 * x;
            const std::uint8_t* q = bottom + 8 * x;
            const int b = p[0] + p[4] + q[0] + q[4];
            const int g = p[1] + p[5] + q[1] + q[5];
            const int r = p[2] + p[6] + q[2] + q[6];
            uRow[x] = std::uint8_t((kUr * r + kUg * g + kUb * b + kCOffset) >> 17);
            vRow[x] = std::uint8_t((kVr * r + kVg * g + kVb * b + kCOffset) >> 17);
        }
    }
}
}
