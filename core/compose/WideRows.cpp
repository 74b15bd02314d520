/*
 * Converts and blends pixel rows with AVX2 instructions. Each public function asks
 * CpuShading::processorHasAvx2() and either passes its arguments on to the kernel with the Avx2
 * suffix or returns 0. A kernel works through whole blocks from the start of its range, stops
 * where the next block would not fit and returns the count, leaving the rest of the row untouched
 * for the caller. No state is kept between calls. The two chroma functions share a row layout:
 * filterChromaDown() stores floats one entry to the right of their texel, and
 * halfWidthChromaToBgra() reads such rows with both neighbours.
 */
#include "compose/WideRows.h"

#include "compose/CpuShading.h"

namespace WideRows {
namespace {

// The kernels are declared ahead because the functions that check the processor must be compiled
// without AVX2, while the kernels are defined after the target switch. On other targets the stubs
// at the end satisfy the same declarations.
int bgraToYuv420Avx2(const std::uint8_t*, const std::uint8_t*, int, std::uint8_t*, std::uint8_t*, std::uint8_t*,
                     std::uint8_t*);
int halfWidthChromaToBgraAvx2(const std::uint8_t*, const float*, const float*, int, int, const YuvConversion&,
                              std::uint8_t*);
int filterChromaDownAvx2(const std::uint8_t*, const std::uint8_t*, int, int, int, float, float*);
int blendBlackAvx2(std::uint8_t*, const float*, int);
int blendPremultipliedAvx2(const std::uint8_t*, std::uint8_t*, int);
} // namespace

int bgraToYuv420(const std::uint8_t* top, const std::uint8_t* bottom, int width, std::uint8_t* lumaTop,
                 std::uint8_t* lumaBottom, std::uint8_t* cb, std::uint8_t* cr)
{
    // The count is a multiple of 16: a width of 1918 gives 1904, and the caller converts the last
    // 14 columns of both rows.
    return CpuShading::processorHasAvx2() ? bgraToYuv420Avx2(top, bottom, width, lumaTop, lumaBottom, cb, cr) : 0;
}

int halfWidthChromaToBgra(const std::uint8_t* luma, const float* cbRow, const float* crRow, int k0, int k1,
                          const YuvConversion& c, std::uint8_t* out)
{
    // Counted from k0, so the caller goes on at texel k0 plus the result.
    return CpuShading::processorHasAvx2() ? halfWidthChromaToBgraAvx2(luma, cbRow, crRow, k0, k1, c, out) : 0;
}

int filterChromaDown(const std::uint8_t* top, const std::uint8_t* bottom, int channels, int from, int to, float ay,
                     float* row)
{
    return CpuShading::processorHasAvx2() ? filterChromaDownAvx2(top, bottom, channels, from, to, ay, row) : 0;
}

int blendBlack(std::uint8_t* line, const float* alpha, int n)
{
    return CpuShading::processorHasAvx2() ? blendBlackAvx2(line, alpha, n) : 0;
}

int blendPremultiplied(const std::uint8_t* source, std::uint8_t* line, int n)
{
    return CpuShading::processorHasAvx2() ? blendPremultipliedAvx2(source, line, n) : 0;
}

} // namespace WideRows

// Everything below is compiled for AVX2 without FMA and entered only after the check above; it
// calls nothing inline from a header (see LayerSpanShading.cpp).
#if defined(__x86_64__) && defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#include <immintrin.h>

namespace WideRows {
namespace {

using F = __m256;
using I = __m256i;

// Levels 0..1 as codes 0..255, rounded half up: 0.5 becomes 127.5 + 0.5 and truncates to 128.
// Truncation is enough since the clamp leaves nothing negative. Zero is the second operand of the
// maximum, which the instruction returns for a NaN, so a NaN ends as 0.
inline I unorm8(F v)
{
    v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.f));
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(255.f)), _mm256_set1_ps(0.5f)));
}

// toCode() of eight levels.
inline I codes(F level)
{
    level = _mm256_min_ps(_mm256_max_ps(level, _mm256_setzero_ps()), _mm256_set1_ps(255.f));
    return _mm256_cvttps_epi32(_mm256_add_ps(level, _mm256_set1_ps(0.5f)));
}

// Eight 32-bit lanes of bytes as eight bytes.
inline void storeBytes(std::uint8_t* out, I words)
{
    // Both packs work within 128-bit halves, so lanes 0..3 end as the low four bytes of the lower
    // half and lanes 4..7 as those of the upper half. The second operands just fill bytes that are
    // not read.
    const I packed = _mm256_packus_epi16(_mm256_packs_epi32(words, words), words);
    const std::uint32_t low = std::uint32_t(_mm256_extract_epi32(packed, 0));
    const std::uint32_t high = std::uint32_t(_mm256_extract_epi32(packed, 4));
    const std::uint64_t both = std::uint64_t(low) | (std::uint64_t(high) << 32);
    __builtin_memcpy(out, &both, 8);
}

inline F channelOf(I pixels, int shift)
{
    return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(pixels, shift), _mm256_set1_epi32(0xff)));
}

// The additions run red, green, then blue. Float addition depends on the order, and another
// grouping could change the last bit and with it a rounded byte, so the result could differ from
// the scalar code.
inline F weighed(F r, F g, F b, float kr, float kg, float kb)
{
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(kr), r), _mm256_mul_ps(_mm256_set1_ps(kg), g)),
                         _mm256_mul_ps(_mm256_set1_ps(kb), b));
}

// lumaCode() of eight pixels.
inline I lumaCodes(const std::uint8_t* pixels)
{
    using namespace CpuShading::YuvCodes;
    const I p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
    const F y = weighed(channelOf(p, 16), channelOf(p, 8), channelOf(p, 0), kLumaR, kLumaG, kLumaB);
    return codes(_mm256_add_ps(y, _mm256_set1_ps(16.f)));
}

// The sums of channel 'shift' over eight 2 x 2 blocks starting at pixel 0 of both rows.
inline F blockSums(I top0, I top1, I bottom0, I bottom1, int shift)
{
    const I byte = _mm256_set1_epi32(0xff);
    // Each lane adds a byte of the top row to the one below it, at most 510; the horizontal add
    // then joins two columns to a block sum of at most 1020, which a float holds exactly. It stays
    // a sum, not an average.
    const I columns0 = _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(top0, shift), byte),
                                        _mm256_and_si256(_mm256_srli_epi32(bottom0, shift), byte));
    const I columns1 = _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(top1, shift), byte),
                                        _mm256_and_si256(_mm256_srli_epi32(bottom1, shift), byte));
    // Pairs added within each half, then the halves put in block order.
    const I pairs = _mm256_hadd_epi32(columns0, columns1);
    // The horizontal add leaves the blocks in the order 0 1 4 5, 2 3 6 7; selector 0xd8 swaps the
    // two middle 64-bit pairs, giving 0 to 7.
    return _mm256_cvtepi32_ps(_mm256_permute4x64_epi64(pairs, 0xd8));
}

int bgraToYuv420Avx2(const std::uint8_t* top, const std::uint8_t* bottom, int width, std::uint8_t* lumaTop,
                     std::uint8_t* lumaBottom, std::uint8_t* cbOut, std::uint8_t* crOut)
{
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        storeBytes(lumaTop + x, lumaCodes(top + 4 * x));
        storeBytes(lumaTop + x + 8, lumaCodes(top + 4 * x + 32));
        storeBytes(lumaBottom + x, lumaCodes(bottom + 4 * x));
        storeBytes(lumaBottom + x + 8, lumaCodes(bottom + 4 * x + 32));
        const I t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * x));
        const I t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * x + 32));
        const I b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * x));
        const I b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * x + 32));
        using namespace CpuShading::YuvCodes;
        const F b = blockSums(t0, t1, b0, b1, 0);
        const F g = blockSums(t0, t1, b0, b1, 8);
        const F r = blockSums(t0, t1, b0, b1, 16);
        const F y = weighed(r, g, b, kKr, kKg, kKb);
        const F half = _mm256_set1_ps(128.f);
        // Chroma is the distance of blue and red from the block's luma, centred on 128: a black
        // block has sums of 0, so both codes are 128.
        const F cb = _mm256_add_ps(half, _mm256_mul_ps(_mm256_set1_ps(kCb), _mm256_sub_ps(b, y)));
        const F cr = _mm256_add_ps(half, _mm256_mul_ps(_mm256_set1_ps(kCr), _mm256_sub_ps(r, y)));
        storeBytes(cbOut + x / 2, codes(cb));
        storeBytes(crOut + x / 2, codes(cr));
    }
    return x;
}

// Chroma texel k serves pixels 2k and 2k + 1, whose centres lie a quarter texel either side of its
// own. The even pixel mixes three quarters of texel k with a quarter of k - 1, the odd one with a
// quarter of k + 1. The loads can reach row entry k1 + 1, so the right neighbour of the last texel
// must be filled in as well.
int halfWidthChromaToBgraAvx2(const std::uint8_t* luma, const float* cbRow, const float* crRow, int k0, int k1,
                              const YuvConversion& c, std::uint8_t* out)
{
    const F inv255 = _mm256_set1_ps(1.f / 255.f);
    const F lumaOffset = _mm256_set1_ps(c.lumaOffset), lumaScale = _mm256_set1_ps(c.lumaScale);
    const F chromaOffset = _mm256_set1_ps(c.chromaOffset), chromaScale = _mm256_set1_ps(c.chromaScale);
    const F threeQuarters = _mm256_set1_ps(0.75f), quarter = _mm256_set1_ps(0.25f);
    auto unitChroma = [&](F code) { return _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(code, inv255), chromaOffset), chromaScale); };
    auto unitLuma = [&](I code) {
        return _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(code), inv255), lumaOffset), lumaScale);
    };
    // Each channel is clamped and rounded before it is shifted into place, so a value out of range
    // cannot spill into the next channel. Alpha is set to 255.
    auto pixels = [&](F yv, F cbv, F crv) {
        const I b = unorm8(_mm256_add_ps(yv, _mm256_mul_ps(_mm256_set1_ps(c.cbToB), cbv)));
        const I g = unorm8(_mm256_add_ps(_mm256_add_ps(yv, _mm256_mul_ps(_mm256_set1_ps(c.cbToG), cbv)),
                                         _mm256_mul_ps(_mm256_set1_ps(c.crToG), crv)));
        const I r = unorm8(_mm256_add_ps(yv, _mm256_mul_ps(_mm256_set1_ps(c.crToR), crv)));
        return _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)),
                               _mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_set1_epi32(int(0xff000000u))));
    };
    int k = k0;
    for (; k + 8 <= k1; k += 8) {
        const float* cb = cbRow + k; // left, mid, right texels at +0, +1, +2
        const float* cr = crRow + k;
        const F cbLeft = _mm256_loadu_ps(cb), cbMid = _mm256_loadu_ps(cb + 1), cbRight = _mm256_loadu_ps(cb + 2);
        const F crLeft = _mm256_loadu_ps(cr), crMid = _mm256_loadu_ps(cr + 1), crRight = _mm256_loadu_ps(cr + 2);
        // With left 100 and mid 120 the even pixel gets 100 + 20 x 0.75 = 115; with right 140 the
        // odd one gets 120 + 20 x 0.25 = 125.
        const F cbEven = unitChroma(_mm256_add_ps(cbLeft, _mm256_mul_ps(_mm256_sub_ps(cbMid, cbLeft), threeQuarters)));
        const F crEven = unitChroma(_mm256_add_ps(crLeft, _mm256_mul_ps(_mm256_sub_ps(crMid, crLeft), threeQuarters)));
        const F cbOdd = unitChroma(_mm256_add_ps(cbMid, _mm256_mul_ps(_mm256_sub_ps(cbRight, cbMid), quarter)));
        const F crOdd = unitChroma(_mm256_add_ps(crMid, _mm256_mul_ps(_mm256_sub_ps(crRight, crMid), quarter)));
        // Byte pairs (even, odd) of sixteen lumas as 32-bit lanes.
        const I pairs = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + 2 * k)));
        const I even = pixels(unitLuma(_mm256_and_si256(pairs, _mm256_set1_epi32(0xff))), cbEven, crEven);
        const I odd = pixels(unitLuma(_mm256_srli_epi32(pairs, 8)), cbOdd, crOdd);
        // Unpacking also works within halves: low holds pixels 0..3 and 8..11 of the block, high
        // 4..7 and 12..15. Selector 0x20 joins the two lower halves, 0x31 the two upper ones,
        // which restores the pixel order.
        const I low = _mm256_unpacklo_epi32(even, odd), high = _mm256_unpackhi_epi32(even, odd);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * k), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * k + 32), _mm256_permute2x128_si256(low, high, 0x31));
    }
    return k - k0;
}

int filterChromaDownAvx2(const std::uint8_t* top, const std::uint8_t* bottom, int channels, int from, int to,
                         float ay, float* row)
{
    const F a = _mm256_set1_ps(ay);
    int k = from;
    // Interleaved rows: the load for eight texels of the second channel reaches one byte past
    // the eighth, so one more texel must follow.
    const int reach = channels == 2 ? 9 : 8;
    // With from 0 and to 16 a plain row does two blocks, while an interleaved one stops after the
    // first, as k = 8 would need 17 texels.
    for (; k + reach <= to; k += 8) {
        I t, b;
        if (channels == 2) {
            // Every other byte: this channel of eight texels.
            const __m128i pick = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1);
            t = _mm256_cvtepu8_epi32(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * k)), pick));
            b = _mm256_cvtepu8_epi32(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * k)), pick));
        } else {
            t = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + k)));
            b = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + k)));
        }
        const F tf = _mm256_cvtepi32_ps(t);
        // Texel k goes to entry k + 1, which leaves entry 0 for the left neighbour of texel 0;
        // that entry is not written here. Top 100 and bottom 140 at ay 0.25 give 110.
        _mm256_storeu_ps(row + k + 1, _mm256_add_ps(tf, _mm256_mul_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(b), tf), a)));
    }
    return k - from;
}

// blendPixel() of eight pixels over their targets, colours weighed and clamped already: colour
// plus target by 1 - a, alpha a plus target alpha by 1 - a.
inline I over(F b, F g, F r, F a, I target)
{
    // Black at a = 0.5 over a target byte of 200 keeps half of it, 100. A target alpha of 255
    // gives 0.5 + 0.5 = 1, so an opaque target stays opaque.
    const F keep = _mm256_sub_ps(_mm256_set1_ps(1.f), a), inv255 = _mm256_set1_ps(1.f / 255.f);
    auto out = [&](F colour, int shift) {
        return unorm8(_mm256_add_ps(colour, _mm256_mul_ps(_mm256_mul_ps(channelOf(target, shift), inv255), keep)));
    };
    return _mm256_or_si256(_mm256_or_si256(out(b, 0), _mm256_slli_epi32(out(g, 8), 8)),
                           _mm256_or_si256(_mm256_slli_epi32(out(r, 16), 16), _mm256_slli_epi32(out(a, 24), 24)));
}

// The blended pixels where drawn, the target's own elsewhere. Stored whole: a masked store is
// many times slower on some processors, and a row's pixels belong to one thread.
inline I keepUndrawn(I blended, I target, F drawn)
{
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(target), _mm256_castsi256_ps(blended), drawn));
}

int blendBlackAvx2(std::uint8_t* line, const float* alpha, int n)
{
    const F zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.f);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const F a = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(alpha + x), zero), one);
        const F drawn = _mm256_cmp_ps(a, zero, _CMP_GT_OQ);
        // A block with nothing to draw is skipped without touching the target, yet x still
        // advances, so it counts as done.
        if (_mm256_movemask_ps(drawn) == 0)
            continue;
        __m256i* px = reinterpret_cast<__m256i*>(line + 4 * x);
        const I target = _mm256_loadu_si256(px);
        // blendPixel() with colour 0: 0 a + target (1 - a) is the target times 1 - a.
        const F black = _mm256_mul_ps(zero, a);
        _mm256_storeu_si256(px, keepUndrawn(over(black, black, black, a, target), target, drawn));
    }
    return x;
}

int blendPremultipliedAvx2(const std::uint8_t* source, std::uint8_t* line, int n)
{
    const F zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.f), inv255 = _mm256_set1_ps(1.f / 255.f);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const I texels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 4 * x));
        const F a = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(channelOf(texels, 24), inv255), zero), one);
        // A texel with alpha 0 leaves its target as it is, even when its colour bytes are not
        // zero.
        const F drawn = _mm256_cmp_ps(a, zero, _CMP_GT_OQ);
        if (_mm256_movemask_ps(drawn) == 0)
            continue;
        __m256i* px = reinterpret_cast<__m256i*>(line + 4 * x);
        const I target = _mm256_loadu_si256(px);
        // The colours carry their alpha already and are not multiplied by it again. Bytes cannot
        // be negative, so the upper clamp is enough.
        const auto colour = [&](int shift) { return _mm256_min_ps(_mm256_mul_ps(channelOf(texels, shift), inv255), one); };
        _mm256_storeu_si256(px, keepUndrawn(over(colour(0), colour(8), colour(16), a, target), target, drawn));
    }
    return x;
}

} // namespace
} // namespace WideRows

#pragma GCC pop_options
#else
namespace WideRows {
namespace {
// On other targets the kernels report 0 pixels, the same answer as on a processor without AVX2, so
// callers need just one fallback path.
int bgraToYuv420Avx2(const std::uint8_t*, const std::uint8_t*, int, std::uint8_t*, std::uint8_t*, std::uint8_t*,
                     std::uint8_t*)
{
    return 0;
}
int halfWidthChromaToBgraAvx2(const std::uint8_t*, const float*, const float*, int, int, const YuvConversion&,
                              std::uint8_t*)
{
    return 0;
}
int filterChromaDownAvx2(const std::uint8_t*, const std::uint8_t*, int, int, int, float, float*)
{
    return 0;
}
int blendBlackAvx2(std::uint8_t*, const float*, int)
{
    return 0;
}
int blendPremultipliedAvx2(const std::uint8_t*, std::uint8_t*, int)
{
    return 0;
}
} // namespace
} // namespace WideRows
#endif
