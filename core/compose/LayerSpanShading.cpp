#include "compose/LayerSpanShading.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace CpuShading {

QuadInverse QuadInverse::of(const TransformUniforms& u, int width, int height)
{
    const float* m = u.transform;
    const float a = m[0], b = m[1], c = m[4], d = m[5];
    const float det = a * d - b * c;
    QuadInverse q;
    q.width = width;
    q.height = height;
    q.tx = m[12];
    q.ty = m[13];
    q.valid = std::fabs(det) >= 1e-12f;
    if (q.valid) {
        q.ia = d / det;
        q.ib = -c / det;
        q.ic = -b / det;
        q.id = a / det;
    }
    return q;
}

void shadeLayerSpanScalar(const TransformUniforms& u, const Plane& picture, const QuadInverse& quad,
                          int y, int x0, int x1, std::uint8_t* line, Blend blend)
{
    Source source;
    source.planes[0] = picture;
    const float yn = quad.rowY(y);
    for (int x = x0; x < x1; ++x) {
        float qx, qy;
        if (!quad.coordinate(x, yn, qx, qy))
            continue;
        const Vec4 colour = layerFragment(u, source, qx, qy);
        if (colour.a >= 0.f)
            blendPixel(line + x * 4, colour, blend);
    }
}


void shadeLayerSpanAvx2(const TransformUniforms& u, const Plane& picture, const QuadInverse& quad, int y,
                        int x0, int x1, std::uint8_t* line, bool premultiplied, float* scratch,
                        float* groups, bool sixteen);

bool shadeLayerSpanWide(const TransformUniforms& u, const Plane& picture, const QuadInverse& quad, int y,
                        int x0, int x1, std::uint8_t* line, Blend blend, int widest)
{
    if (!CpuShading::processorHasAvx2())
        return false;
    if (picture.channels != 4)
        return false;
    // Room for the rows a directional blur filters down (four channels of every tap, each row
    // with room for a load of 32 past its last texel), and the blurred colour of each group of
    // eight pixels of the span, 32-byte aligned.
    thread_local std::vector<float> scratch;
    const std::size_t floats = std::size_t(kDirectionalTaps) * 4 * std::size_t(picture.width + 32);
    const std::size_t groupFloats = (std::size_t(x1 > x0 ? x1 - x0 : 0) / 8 + 4) * 5 * 8;
    if (scratch.size() < floats + groupFloats + 8)
        scratch.resize(floats + groupFloats + 8);
    float* groups = scratch.data() + floats;
    groups += (8 - (reinterpret_cast<std::uintptr_t>(groups) / sizeof(float)) % 8) % 8;
    if (quad.valid && x1 > x0)
        shadeLayerSpanAvx2(u, picture, quad, y, x0, x1, line, blend == Blend::Premultiplied, scratch.data(),
                           groups, widest >= 16 && processorHasAvx512());
    return true;
}

void shadeLayerSpan(const TransformUniforms& u, const Plane& picture, const QuadInverse& quad, int y,
                    int x0, int x1, std::uint8_t* line, Blend blend)
{
    if (!shadeLayerSpanWide(u, picture, quad, y, x0, x1, line, blend))
        shadeLayerSpanScalar(u, picture, quad, y, x0, x1, line, blend);
}

} // namespace CpuShading

// ---------------------------------------------------------------------------------------------
// Eight pixels at a time (a blur sixteen at a time with AVX-512). Everything below is compiled
// for AVX2 and only entered after the processor said it has AVX2; no multiply-add is fused
// (-ffp-contract=off), so every lane rounds as the scalar code does. It calls nothing inline
// from a header: such a function, compiled here for AVX2, could be the copy the linker keeps
// for the whole program.

#if defined(__x86_64__) && defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#include <immintrin.h>

namespace {

using F = __m256;
using I = __m256i;

struct Lanes4 {
    F r, g, b, a;
};

inline F clampToOne(F v)
{
    return _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.f));
}

inline I clampIndex(I v, int last)
{
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(last));
}

// The byte shuffle that spreads byte b of each 32-bit lane over the lane.
inline I spreadOf(int b)
{
    return _mm256_setr_epi8(b, -1, -1, -1, b + 4, -1, -1, -1, b + 8, -1, -1, -1, b + 12, -1, -1, -1,
                            b, -1, -1, -1, b + 4, -1, -1, -1, b + 8, -1, -1, -1, b + 12, -1, -1, -1);
}

// Byte shift / 8 of each 32-bit lane as a float: one byte shuffle and a conversion (shift a
// constant, or the shuffle is built at every call).
inline F channel(I texels, int shift)
{
    return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(texels, spreadOf(shift / 8)));
}

// Picks texel rel (0..15) of each lane from a window of sixteen texels held in lo and hi.
inline I pick(I lo, I hi, I rel)
{
    const F fromLo = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(lo, rel));
    const F fromHi = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(hi, rel));
    return _mm256_castps_si256(_mm256_blendv_ps(fromLo, fromHi, _mm256_castsi256_ps(_mm256_slli_epi32(rel, 28))));
}

// The four texels of every lane when all lanes read the same two rows and their columns fall in
// one run of sixteen texels, as they do in an unturned layer: two loads a row instead of a gather
// per texel. False where they do not.
inline bool fetchFromWindow(const CpuShading::Plane& p, I row0, I row1, I x0, I x1, I& ta, I& tb, I& td, I& te)
{
    if (p.width < 16)
        return false;
    const I firstRow = _mm256_permutevar8x32_epi32(row0, _mm256_setzero_si256());
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(row0, firstRow)) != -1)
        return false; // row1 follows from row0
    const int left = _mm256_extract_epi32(x0, 0), right = _mm256_extract_epi32(x0, 7);
    int start = left < right ? left : right;
    start = start > p.width - 16 ? p.width - 16 : start;
    const I startV = _mm256_set1_epi32(start);
    const I rel0 = _mm256_sub_epi32(x0, startV), rel1 = _mm256_sub_epi32(x1, startV);
    // x0 <= x1 in every lane: the window holds both when rel0 >= 0 and rel1 <= 15.
    const I outside = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), rel0),
                                      _mm256_cmpgt_epi32(rel1, _mm256_set1_epi32(15)));
    if (!_mm256_testz_si256(outside, outside))
        return false;
    const std::uint8_t* top = p.data + std::ptrdiff_t(_mm256_extract_epi32(row0, 0)) * p.stride + 4 * start;
    const std::uint8_t* bottom = p.data + std::ptrdiff_t(_mm256_extract_epi32(row1, 0)) * p.stride + 4 * start;
    const I topLo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top));
    const I bottomLo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom));
    // A magnified picture: eight pixels read no more than eight texels, one load a row.
    const I beyondFirst = _mm256_cmpgt_epi32(rel1, _mm256_set1_epi32(7));
    if (_mm256_testz_si256(beyondFirst, beyondFirst)) {
        ta = _mm256_permutevar8x32_epi32(topLo, rel0);
        tb = _mm256_permutevar8x32_epi32(topLo, rel1);
        td = _mm256_permutevar8x32_epi32(bottomLo, rel0);
        te = _mm256_permutevar8x32_epi32(bottomLo, rel1);
        return true;
    }
    const I topHi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 32));
    const I bottomHi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 32));
    ta = pick(topLo, topHi, rel0);
    tb = pick(topLo, topHi, rel1);
    td = pick(bottomLo, bottomHi, rel0);
    te = pick(bottomLo, bottomHi, rel1);
    return true;
}

// Linear filtering with clamped edges of a BGRA picture at eight positions, values as levels
// times scale: the scalar bilinearOf<4> lane by lane. The alpha of an opaque picture comes out
// as exactly 255 levels there (and 255 / 255 rounds to 1), so it is not worked out.
__attribute__((always_inline)) inline Lanes4 bilinear(const CpuShading::Plane& p, F u, F v, float scale = 1.f / 255.f)
{
    const F x = _mm256_sub_ps(_mm256_mul_ps(u, _mm256_set1_ps(float(p.width))), _mm256_set1_ps(0.5f));
    const F y = _mm256_sub_ps(_mm256_mul_ps(v, _mm256_set1_ps(float(p.height))), _mm256_set1_ps(0.5f));
    const F fx = _mm256_floor_ps(x);
    const F fy = _mm256_floor_ps(y);
    const F ax = _mm256_sub_ps(x, fx);
    const F ay = _mm256_sub_ps(y, fy);
    // Positions far outside give an indefinite integer; the clamps make it an edge texel.
    const I ix = _mm256_cvttps_epi32(fx);
    const I iy = _mm256_cvttps_epi32(fy);
    const I one = _mm256_set1_epi32(1);
    const I x0 = clampIndex(ix, p.width - 1);
    const I x1 = clampIndex(_mm256_add_epi32(ix, one), p.width - 1);
    const I row0 = clampIndex(iy, p.height - 1);
    const I row1 = clampIndex(_mm256_add_epi32(iy, one), p.height - 1);
    I ta, tb, td, te;
    if (!fetchFromWindow(p, row0, row1, x0, x1, ta, tb, td, te)) {
        const I stride = _mm256_set1_epi32(p.stride);
        const I r0 = _mm256_mullo_epi32(row0, stride), r1 = _mm256_mullo_epi32(row1, stride);
        const I c0 = _mm256_slli_epi32(x0, 2), c1 = _mm256_slli_epi32(x1, 2);
        const int* base = reinterpret_cast<const int*>(p.data);
        ta = _mm256_i32gather_epi32(base, _mm256_add_epi32(r0, c0), 1);
        tb = _mm256_i32gather_epi32(base, _mm256_add_epi32(r0, c1), 1);
        td = _mm256_i32gather_epi32(base, _mm256_add_epi32(r1, c0), 1);
        te = _mm256_i32gather_epi32(base, _mm256_add_epi32(r1, c1), 1);
    }
    const F scaleV = _mm256_set1_ps(scale);
    auto mix = [&](int shift) {
        const F a = channel(ta, shift), b = channel(tb, shift), d = channel(td, shift), e = channel(te, shift);
        const F left = _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(d, a), ay));
        const F right = _mm256_add_ps(b, _mm256_mul_ps(_mm256_sub_ps(e, b), ay));
        return _mm256_mul_ps(_mm256_add_ps(left, _mm256_mul_ps(_mm256_sub_ps(right, left), ax)), scaleV);
    };
    // Not worked out for an opaque picture: 1, or 255 levels.
    return {mix(16), mix(8), mix(0), p.opaque ? _mm256_set1_ps(255.f * scale) : mix(24)};
}

inline F inside01(F x, F y)
{
    const F zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.f);
    return _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(x, zero, _CMP_GE_OQ), _mm256_cmp_ps(x, one, _CMP_LE_OQ)),
                         _mm256_and_ps(_mm256_cmp_ps(y, zero, _CMP_GE_OQ), _mm256_cmp_ps(y, one, _CMP_LE_OQ)));
}

// The weighted mean of the taps at s + offset k, taps outside the picture left out: the scalar
// blurred() lane by lane (a left-out tap adds exactly nothing), summed in levels. 'live' says which lanes have no
// weight at all.
template <int Count>
inline Lanes4 blurredAt(const CpuShading::Plane& p, F sx, F sy, const float* weights, const F* offsetX,
                        const F* offsetY, F& live)
{
    Lanes4 sum{_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    F total = _mm256_setzero_ps();
    for (int k = 0; k < Count; ++k) {
        const F px = _mm256_add_ps(sx, offsetX[k]);
        const F py = _mm256_add_ps(sy, offsetY[k]);
        const F w = _mm256_and_ps(inside01(px, py), _mm256_set1_ps(weights[k]));
        const Lanes4 v = bilinear(p, px, py, 1.f);
        sum.r = _mm256_add_ps(sum.r, _mm256_mul_ps(v.r, w));
        sum.g = _mm256_add_ps(sum.g, _mm256_mul_ps(v.g, w));
        sum.b = _mm256_add_ps(sum.b, _mm256_mul_ps(v.b, w));
        sum.a = _mm256_add_ps(sum.a, _mm256_mul_ps(v.a, w));
        total = _mm256_add_ps(total, w);
    }
    live = _mm256_cmp_ps(total, _mm256_setzero_ps(), _CMP_GT_OQ);
    const F level = _mm256_set1_ps(1.f / 255.f);
    return {_mm256_mul_ps(_mm256_div_ps(sum.r, total), level), _mm256_mul_ps(_mm256_div_ps(sum.g, total), level),
            _mm256_mul_ps(_mm256_div_ps(sum.b, total), level),
            p.opaque ? _mm256_set1_ps(1.f) : _mm256_mul_ps(_mm256_div_ps(sum.a, total), level)};
}

inline F select(F mask, F whenTrue, F whenFalse)
{
    return _mm256_blendv_ps(whenFalse, whenTrue, mask);
}

// The rounded-corner mask of cornerMask() in CpuShading, lane by lane.
inline F cornerMaskOf(const TransformUniforms& u, F qx, F qy)
{
    const F one = _mm256_set1_ps(1.f);
    if (u.cornerRadius <= 0.001f)
        return one;
    const float w = u.cornerRectRatio;
    const float r = w > 1.f ? u.cornerRadius * 0.5f : u.cornerRadius * w * 0.5f;
    const float e = 1.5f * (u.texelSize[0] > u.texelSize[1] ? u.texelSize[0] : u.texelSize[1]);
    const F px = _mm256_mul_ps(qx, _mm256_set1_ps(w));
    const F py = qy;
    const F rv = _mm256_set1_ps(r);
    const F left = _mm256_cmp_ps(px, rv, _CMP_LT_OQ);
    const F right = _mm256_cmp_ps(px, _mm256_set1_ps(w - r), _CMP_GT_OQ);
    const F top = _mm256_cmp_ps(py, rv, _CMP_LT_OQ);
    const F bottom = _mm256_cmp_ps(py, _mm256_set1_ps(1.f - r), _CMP_GT_OQ);
    const F corner = _mm256_and_ps(_mm256_or_ps(left, right), _mm256_or_ps(top, bottom));
    if (_mm256_movemask_ps(corner) == 0)
        return one;
    const F cx = select(left, rv, _mm256_set1_ps(w - r));
    const F cy = select(top, rv, _mm256_set1_ps(1.f - r));
    const F dx = _mm256_sub_ps(px, cx);
    const F dy = _mm256_sub_ps(py, cy);
    const F d = _mm256_sub_ps(_mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy))), rv);
    // step3(-e, e, d)
    const float e0 = -e, e1 = e;
    const F v = clampToOne(_mm256_div_ps(_mm256_sub_ps(d, _mm256_set1_ps(e0)), _mm256_set1_ps(e1 - e0)));
    const F step = _mm256_mul_ps(_mm256_mul_ps(v, v), _mm256_sub_ps(_mm256_set1_ps(3.f), _mm256_mul_ps(_mm256_set1_ps(2.f), v)));
    return select(corner, _mm256_sub_ps(one, step), one);
}

// Rounds 0..1 floats to bytes as toUnorm8 does.
inline I unorm8(F v)
{
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(clampToOne(v), _mm256_set1_ps(255.f)), _mm256_set1_ps(0.5f)));
}

// A directional blur along a row of an unturned layer: every lane of a tap reads the same two
// picture rows with the same weight, so each tap's two rows are filtered down once, for the
// texels the span can reach and one more; a pixel then only filters across, between a filtered
// texel and the next. Same operations, same order as the bilinear filter above, so the same
// results.
struct RowTaps {
    int count = 0; // taps whose row lies inside the picture, in tap order
    int channels = 4;
    int pitch = 0; // floats from one channel's row to the next
    float offsetOf[CpuShading::kDirectionalTaps], weightOf[CpuShading::kDirectionalTaps];
    int lo[CpuShading::kDirectionalTaps], len[CpuShading::kDirectionalTaps];
    // Channel c of tap i: filtered texel t - lo at rows[i] + c pitch, for t from lo to lo + len
    // (the last one repeats the edge texel at the right edge, as the filter does).
    const float* rows[CpuShading::kDirectionalTaps];
    // Every pixel of the span has this tap inside the picture, at a texel inside the filtered
    // run: no test, no clamp, no left edge (source x grows or shrinks steadily along the span,
    // so its ends bound it).
    bool clean[CpuShading::kDirectionalTaps];
    bool rising = true; // source x grows along the span

    // Filters down the rows of every tap inside the picture. sy is the source row coordinate
    // of every lane; [sMin, sMax] holds the source x of every pixel of the span.
    bool prepare(const CpuShading::Plane& p, float sy, float sMin, float sMax, const float* offX, const float* offY,
                 const float* weights, float* scratch)
    {
        const float limit = 4.f;
        if (!(sMin >= -limit && sMax <= limit && sMin <= sMax))
            return false; // not finite, or far outside: leave it to the general code
        channels = p.opaque ? 3 : 4;
        pitch = p.width + 32;
        count = 0;
        const I spread[4] = {spreadOf(2), spreadOf(1), spreadOf(0), spreadOf(3)}; // r, g, b, a
        for (int k = 0; k < CpuShading::kDirectionalTaps; ++k) {
            const float py = sy + offY[k];
            if (!(py >= 0.f && py <= 1.f))
                continue; // the scalar code leaves the tap out for every pixel of the row
            auto texel = [&](float s) {
                const float x = __builtin_floorf((s + offX[k]) * float(p.width) - 0.5f);
                return int(x < -2.f ? -2.f : x > float(p.width) + 2.f ? float(p.width) + 2.f : x);
            };
            int first = texel(sMin) - 1, last = texel(sMax) + 2;
            first = first < 0 ? 0 : first;
            last = last > p.width - 1 ? p.width - 1 : last;
            first = first > p.width - 8 ? p.width - 8 : first;
            if (last < first)
                last = first;
            // One texel more, for the step of the last one.
            const int end = last + 1 < p.width ? last + 1 : last;
            const float y = py * float(p.height) - 0.5f;
            const float fy = __builtin_floorf(y);
            const float ay = y - fy;
            const int iy = int(fy);
            const int r0 = iy < 0 ? 0 : iy > p.height - 1 ? p.height - 1 : iy;
            const int r1 = iy + 1 < 0 ? 0 : iy + 1 > p.height - 1 ? p.height - 1 : iy + 1;
            const std::uint8_t* top = p.data + std::ptrdiff_t(r0) * p.stride;
            const std::uint8_t* bottom = p.data + std::ptrdiff_t(r1) * p.stride;
            float* out = scratch + std::ptrdiff_t(count) * channels * pitch;
            const F ayv = _mm256_set1_ps(ay);
            for (int t = first; t <= end; t += 8) {
                const int at = t > p.width - 8 ? p.width - 8 : t;
                const I a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * at));
                const I d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * at));
                for (int c = 0; c < channels; ++c) {
                    const F av = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(a, spread[c]));
                    const F dv = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(d, spread[c]));
                    _mm256_storeu_ps(out + c * pitch + (at - first), _mm256_add_ps(av, _mm256_mul_ps(_mm256_sub_ps(dv, av), ayv)));
                }
            }
            const int n = last - first + 1;
            if (end == last) {
                // The right edge: the filter reads the edge texel twice.
                for (int c = 0; c < channels; ++c)
                    out[c * pitch + n] = out[c * pitch + n - 1];
            }
            {
                const float pxMin = sMin + offX[k], pxMax = sMax + offX[k];
                const float ixMin = __builtin_floorf(pxMin * float(p.width) - 0.5f);
                const float ixMax = __builtin_floorf(pxMax * float(p.width) - 0.5f);
                clean[count] = pxMin >= 0.f && pxMax <= 1.f && ixMin >= float(first) && ixMax <= float(last);
            }
            offsetOf[count] = offX[k];
            weightOf[count] = weights[k];
            lo[count] = first;
            len[count] = n;
            rows[count] = out;
            ++count;
        }
        return true;
    }

    // The weighted mean of the taps at sx (blurredAt() for these taps); 'live' says which lanes
    // have any weight. 'whole' says every lane is a pixel of the span (not one past its end).
    Lanes4 sample(const CpuShading::Plane& p, F sx, bool whole, F& live) const
    {
        // A fixed number of channels keeps the sums in registers.
        return channels == 3 ? sampleChannels<3>(p, sx, whole, live) : sampleChannels<4>(p, sx, whole, live);
    }

    template <int Channels>
    Lanes4 sampleChannels(const CpuShading::Plane& p, F sx, bool whole, F& live) const
    {
        const F zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.f);
        F sum[4] = {zero, zero, zero, zero};
        F total = zero;
        for (int i = 0; i < count; ++i) {
            const F px = _mm256_add_ps(sx, _mm256_set1_ps(offsetOf[i]));
            const F x = _mm256_sub_ps(_mm256_mul_ps(px, _mm256_set1_ps(float(p.width))), _mm256_set1_ps(0.5f));
            const F fx = _mm256_floor_ps(x);
            const I ix = _mm256_cvttps_epi32(fx);
            F w, ax;
            I rel;
            // Lanes past the span's end are not bounded by it.
            if (clean[i] && whole) {
                w = _mm256_set1_ps(weightOf[i]);
                ax = _mm256_sub_ps(x, fx);
                rel = _mm256_sub_epi32(ix, _mm256_set1_epi32(lo[i]));
            } else {
                const F inside = _mm256_and_ps(_mm256_cmp_ps(px, zero, _CMP_GE_OQ), _mm256_cmp_ps(px, one, _CMP_LE_OQ));
                w = _mm256_and_ps(inside, _mm256_set1_ps(weightOf[i]));
                // Left of the first texel the filter reads it twice: no step.
                ax = _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_setzero_si256(), ix)),
                                      _mm256_sub_ps(x, fx));
                // The texel as a place in the filtered rows; lanes that are not drawn may fall
                // outside them and are held to the ends (a drawn lane always falls inside).
                rel = clampIndex(_mm256_sub_epi32(ix, _mm256_set1_epi32(lo[i])), len[i] - 1);
            }
            const int start = rising ? _mm256_cvtsi256_si32(rel) : _mm256_extract_epi32(rel, 7);
            // Each lane's texel and the next one, from one or two loads of eight where they reach.
            const I within = _mm256_sub_epi32(rel, _mm256_set1_epi32(start));
            const I next = _mm256_add_epi32(within, _mm256_set1_epi32(1));
            const I beyondFirst = _mm256_cmpgt_epi32(next, _mm256_set1_epi32(7));
            const I beyondSecond = _mm256_cmpgt_epi32(next, _mm256_set1_epi32(15));
            const bool single = _mm256_testz_si256(beyondFirst, beyondFirst);
            const bool windowed = single || _mm256_testz_si256(beyondSecond, beyondSecond);
#pragma GCC unroll 4
            for (int c = 0; c < Channels; ++c) {
                const float* row = rows[i] + c * pitch;
                F left, right;
                if (single) {
                    const F eight = _mm256_loadu_ps(row + start);
                    left = _mm256_permutevar8x32_ps(eight, within);
                    right = _mm256_permutevar8x32_ps(eight, next);
                } else if (windowed) {
                    const F first8 = _mm256_loadu_ps(row + start), second8 = _mm256_loadu_ps(row + start + 8);
                    left = _mm256_blendv_ps(_mm256_permutevar8x32_ps(first8, within), _mm256_permutevar8x32_ps(second8, within),
                                            _mm256_castsi256_ps(_mm256_slli_epi32(within, 28)));
                    right = _mm256_blendv_ps(_mm256_permutevar8x32_ps(first8, next), _mm256_permutevar8x32_ps(second8, next),
                                             _mm256_castsi256_ps(_mm256_slli_epi32(next, 28)));
                } else {
                    left = _mm256_i32gather_ps(row, rel, 4);
                    right = _mm256_i32gather_ps(row + 1, rel, 4);
                }
                const F v = _mm256_add_ps(left, _mm256_mul_ps(_mm256_sub_ps(right, left), ax));
                sum[c] = _mm256_add_ps(sum[c], _mm256_mul_ps(v, w));
            }
            total = _mm256_add_ps(total, w);
        }
        live = _mm256_cmp_ps(total, zero, _CMP_GT_OQ);
        const F level = _mm256_set1_ps(1.f / 255.f);
        return {_mm256_mul_ps(_mm256_div_ps(sum[0], total), level), _mm256_mul_ps(_mm256_div_ps(sum[1], total), level),
                _mm256_mul_ps(_mm256_div_ps(sum[2], total), level),
                Channels == 3 ? one : _mm256_mul_ps(_mm256_div_ps(sum[3], total), level)};
    }

    // Two groups of eight at once on a processor with AVX-512 (sixteen lanes, one permute
    // fetching from sixteen filtered texels): sample() of each, lane by lane the same operations.
    void sample16(const CpuShading::Plane& p, F sxA, F sxB, bool whole, Lanes4& a, Lanes4& b, F& liveA,
                  F& liveB) const
    {
        if (channels == 3)
            sample16Channels<3>(p, sxA, sxB, whole, a, b, liveA, liveB);
        else
            sample16Channels<4>(p, sxA, sxB, whole, a, b, liveA, liveB);
    }

    template <int Channels>
    __attribute__((target("avx512f"))) void sample16Channels(const CpuShading::Plane& p, F sxA, F sxB, bool whole,
                                                             Lanes4& a, Lanes4& b, F& liveA, F& liveB) const
    {
        using Z = __m512;
        using ZI = __m512i;
        const Z sx = _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(sxA)),
                                                         _mm256_castps_pd(sxB), 1));
        const Z zero = _mm512_setzero_ps();
        Z sum[4] = {zero, zero, zero, zero};
        Z total = zero;
        for (int i = 0; i < count; ++i) {
            const Z px = _mm512_add_ps(sx, _mm512_set1_ps(offsetOf[i]));
            const Z x = _mm512_sub_ps(_mm512_mul_ps(px, _mm512_set1_ps(float(p.width))), _mm512_set1_ps(0.5f));
            const Z fx = _mm512_roundscale_ps(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
            const ZI ix = _mm512_cvttps_epi32(fx);
            Z w, ax;
            ZI rel;
            if (clean[i] && whole) {
                w = _mm512_set1_ps(weightOf[i]);
                ax = _mm512_sub_ps(x, fx);
                rel = _mm512_sub_epi32(ix, _mm512_set1_epi32(lo[i]));
            } else {
                const __mmask16 inside = _mm512_cmp_ps_mask(px, zero, _CMP_GE_OQ)
                    & _mm512_cmp_ps_mask(px, _mm512_set1_ps(1.f), _CMP_LE_OQ);
                w = _mm512_maskz_mov_ps(inside, _mm512_set1_ps(weightOf[i]));
                ax = _mm512_maskz_sub_ps(_mm512_cmpge_epi32_mask(ix, _mm512_setzero_si512()), x, fx);
                rel = _mm512_min_epi32(_mm512_max_epi32(_mm512_sub_epi32(ix, _mm512_set1_epi32(lo[i])),
                                                        _mm512_setzero_si512()),
                                       _mm512_set1_epi32(len[i] - 1));
            }
            const int start = rising ? _mm_cvtsi128_si32(_mm512_castsi512_si128(rel))
                                     : _mm_extract_epi32(_mm512_extracti32x4_epi32(rel, 3), 3);
            const ZI within = _mm512_sub_epi32(rel, _mm512_set1_epi32(start));
            const ZI next = _mm512_add_epi32(within, _mm512_set1_epi32(1));
            const bool single = _mm512_cmpgt_epi32_mask(next, _mm512_set1_epi32(15)) == 0;
            const bool windowed = single || _mm512_cmpgt_epi32_mask(next, _mm512_set1_epi32(31)) == 0;
#pragma GCC unroll 4
            for (int c = 0; c < Channels; ++c) {
                const float* row = rows[i] + c * pitch;
                Z left, right;
                if (single) {
                    const Z sixteen = _mm512_loadu_ps(row + start);
                    left = _mm512_permutexvar_ps(within, sixteen);
                    right = _mm512_permutexvar_ps(next, sixteen);
                } else if (windowed) {
                    const Z first16 = _mm512_loadu_ps(row + start), second16 = _mm512_loadu_ps(row + start + 16);
                    left = _mm512_permutex2var_ps(first16, within, second16);
                    right = _mm512_permutex2var_ps(first16, next, second16);
                } else {
                    left = _mm512_i32gather_ps(rel, row, 4);
                    right = _mm512_i32gather_ps(rel, row + 1, 4);
                }
                const Z v = _mm512_add_ps(left, _mm512_mul_ps(_mm512_sub_ps(right, left), ax));
                sum[c] = _mm512_add_ps(sum[c], _mm512_mul_ps(v, w));
            }
            total = _mm512_add_ps(total, w);
        }
        const Z level = _mm512_set1_ps(1.f / 255.f);
        Z mean[4];
        for (int c = 0; c < 4; ++c)
            mean[c] = c < Channels ? _mm512_mul_ps(_mm512_div_ps(sum[c], total), level) : _mm512_set1_ps(1.f);
        F lowHalf[5], highHalf[5];
        for (int c = 0; c < 5; ++c) {
            const Z v = c < 4 ? mean[c] : total;
            lowHalf[c] = _mm512_castps512_ps256(v);
            highHalf[c] = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1));
        }
        a = {lowHalf[0], lowHalf[1], lowHalf[2], lowHalf[3]};
        b = {highHalf[0], highHalf[1], highHalf[2], highHalf[3]};
        liveA = _mm256_cmp_ps(lowHalf[4], _mm256_setzero_ps(), _CMP_GT_OQ);
        liveB = _mm256_cmp_ps(highHalf[4], _mm256_setzero_ps(), _CMP_GT_OQ);
    }
};

} // namespace

namespace CpuShading {

void shadeLayerSpanAvx2(const TransformUniforms& u, const Plane& picture, const QuadInverse& quad, int y,
                        int x0, int x1, std::uint8_t* line, bool premultiplied, float* scratch,
                        float* groups, bool sixteen)
{
    const float* directionalWeights = directionalTapWeights();
    const float* radialWeights = radialTapWeights();
    // Everything per draw, as the scalar layerFragment() works it out per pixel.
    const bool mirror = u.mirrorHorizontal > 0.5f;
    const bool regionSet = u.sourceRegion[2] > 0.0001f && u.sourceRegion[3] > 0.0001f;
    float cX = u.zoomCenter[0], cY = u.zoomCenter[1], mX = 0.5f, mY = 0.5f;
    if (regionSet) {
        cX = u.sourceRegion[0] + cX * u.sourceRegion[2];
        cY = u.sourceRegion[1] + cY * u.sourceRegion[3];
        mX = u.sourceRegion[0] + 0.5f * u.sourceRegion[2];
        mY = u.sourceRegion[1] + 0.5f * u.sourceRegion[3];
    }
    const float zoomDelta = u.zoomFactor - 1.f;
    const bool zoomed = (zoomDelta < 0.f ? -zoomDelta : zoomDelta) >= 0.0001f;
    const bool directional = u.motionBlurAmount > 0.001f;
    const bool radial = !directional && u.blurAmount > 0.001f;
    F dirX[kDirectionalTaps], dirY[kDirectionalTaps];
    float offX[kDirectionalTaps], offY[kDirectionalTaps];
    float radialTau[kRadialTaps];
    if (directional) {
        const float amount = u.motionBlurAmount * 0.15f;
        const float stepX = u.motionBlurDir[0] * amount, stepY = u.motionBlurDir[1] * amount;
        for (int k = 0; k < kDirectionalTaps; ++k) {
            const float tau = blurTapPosition(kDirectionalTaps, k);
            offX[k] = stepX * tau;
            offY[k] = stepY * tau;
            dirX[k] = _mm256_set1_ps(offX[k]);
            dirY[k] = _mm256_set1_ps(offY[k]);
        }
    }
    if (radial) {
        for (int k = 0; k < kRadialTaps; ++k)
            radialTau[k] = blurTapPosition(kRadialTaps, k);
    }

    const F lane = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const F half = _mm256_set1_ps(0.5f), one = _mm256_set1_ps(1.f), zero = _mm256_setzero_ps();
    const float yn = 1.f - (float(y) + 0.5f) * 2.f / float(quad.height) - quad.ty;
    const F ibYn = _mm256_set1_ps(quad.ib * yn), idYn = _mm256_set1_ps(quad.id * yn);
    const F opacity = _mm256_set1_ps(u.opacity);
    // The quad's texture coordinate of each pixel centre (QuadInverse::coordinate()) and the
    // source point layerFragment() samples around.
    auto coordinates = [&](F fx, F& qx, F& qy, F& sx, F& sy) {
        const F xn = _mm256_sub_ps(_mm256_sub_ps(_mm256_div_ps(_mm256_mul_ps(_mm256_add_ps(fx, half), _mm256_set1_ps(2.f)),
                                                              _mm256_set1_ps(float(quad.width))), one),
                                   _mm256_set1_ps(quad.tx));
        const F lx = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(quad.ia), xn), ibYn);
        const F ly = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(quad.ic), xn), idYn);
        qx = _mm256_mul_ps(_mm256_add_ps(lx, one), half);
        qy = _mm256_mul_ps(_mm256_sub_ps(one, ly), half);
        const F tx = mirror ? _mm256_sub_ps(one, qx) : qx;
        sx = tx;
        sy = qy;
        if (regionSet) {
            sx = _mm256_add_ps(_mm256_set1_ps(u.sourceRegion[0]), _mm256_mul_ps(tx, _mm256_set1_ps(u.sourceRegion[2])));
            sy = _mm256_add_ps(_mm256_set1_ps(u.sourceRegion[1]), _mm256_mul_ps(qy, _mm256_set1_ps(u.sourceRegion[3])));
        }
        if (zoomed) {
            const F zoom = _mm256_set1_ps(u.zoomFactor);
            sx = _mm256_add_ps(_mm256_set1_ps(cX), _mm256_div_ps(_mm256_sub_ps(sx, _mm256_set1_ps(mX)), zoom));
            sy = _mm256_add_ps(_mm256_set1_ps(cY), _mm256_div_ps(_mm256_sub_ps(sy, _mm256_set1_ps(mY)), zoom));
        }
    };

    // An unturned layer (the inverse has no x term in y) samples one source row across the span.
    RowTaps rowTaps;
    bool useRowTaps = false;
    if (directional && quad.ic == 0.f && picture.width >= 16) {
        F qx, qy, sx, sy;
        coordinates(_mm256_setr_ps(float(x0), float(x1 - 1), 0, 0, 0, 0, 0, 0), qx, qy, sx, sy);
        const float first = _mm256_cvtss_f32(sx), last = _mm256_cvtss_f32(_mm256_permutevar8x32_ps(sx, _mm256_set1_epi32(1)));
        rowTaps.rising = first <= last;
        useRowTaps = rowTaps.prepare(picture, _mm256_cvtss_f32(sy), first < last ? first : last, first < last ? last : first,
                                     offX, offY, directionalWeights, scratch);
    }

    // The blur of every group of the span first, two groups at a time (sixteen lanes at once
    // where the processor has AVX-512): colour and weighed lanes of group g at blurred + 5 g.
    F* blurred = reinterpret_cast<F*>(groups);
    if (useRowTaps) {
        for (int x = x0, g = 0; x < x1; x += 16, g += 2) {
            F qx, qy, sxA, sxB, sy;
            coordinates(_mm256_add_ps(_mm256_set1_ps(float(x)), lane), qx, qy, sxA, sy);
            coordinates(_mm256_add_ps(_mm256_set1_ps(float(x + 8)), lane), qx, qy, sxB, sy);
            Lanes4 a, b;
            F liveA, liveB;
            if (sixteen) {
                rowTaps.sample16(picture, sxA, sxB, x + 16 <= x1, a, b, liveA, liveB);
            } else {
                a = rowTaps.sample(picture, sxA, x + 8 <= x1, liveA);
                b = rowTaps.sample(picture, sxB, x + 16 <= x1, liveB);
            }
            F* out = blurred + 5 * g;
            out[0] = a.r, out[1] = a.g, out[2] = a.b, out[3] = a.a, out[4] = liveA;
            out[5] = b.r, out[6] = b.g, out[7] = b.b, out[8] = b.a, out[9] = liveB;
        }
    }

    for (int x = x0; x < x1; x += 8) {
        const int count = x1 - x < 8 ? x1 - x : 8;
        const I inSpan = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        F qx, qy, sx, sy;
        coordinates(_mm256_add_ps(_mm256_set1_ps(float(x)), lane), qx, qy, sx, sy);
        F live = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(qx, zero, _CMP_GE_OQ), _mm256_cmp_ps(qx, one, _CMP_LT_OQ)),
                               _mm256_and_ps(_mm256_cmp_ps(qy, zero, _CMP_GE_OQ), _mm256_cmp_ps(qy, one, _CMP_LT_OQ)));
        live = _mm256_and_ps(live, _mm256_castsi256_ps(inSpan));
        if (zoomed)
            live = _mm256_and_ps(live, inside01(sx, sy));
        if (_mm256_movemask_ps(live) == 0)
            continue;

        Lanes4 c;
        if (useRowTaps) {
            const F* group = blurred + 5 * ((x - x0) / 8);
            c = {group[0], group[1], group[2], group[3]};
            live = _mm256_and_ps(live, group[4]);
        } else if (directional) {
            F weighed;
            c = blurredAt<kDirectionalTaps>(picture, sx, sy, directionalWeights, dirX, dirY, weighed);
            live = _mm256_and_ps(live, weighed);
        } else if (radial) {
            const F dx = _mm256_sub_ps(sx, _mm256_set1_ps(cX));
            const F dy = _mm256_sub_ps(sy, _mm256_set1_ps(cY));
            const F len = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)));
            const F long_ = _mm256_cmp_ps(len, _mm256_set1_ps(1e-6f), _CMP_GT_OQ);
            const F nx = _mm256_and_ps(long_, _mm256_div_ps(dx, len));
            const F ny = _mm256_and_ps(long_, _mm256_div_ps(dy, len));
            const F amount = _mm256_mul_ps(_mm256_set1_ps(u.blurAmount * 0.1f), len);
            const F stepX = _mm256_mul_ps(nx, amount), stepY = _mm256_mul_ps(ny, amount);
            // s - n amount tau, written as s + (-(n amount) tau): negation is exact.
            F offX[kRadialTaps], offY[kRadialTaps];
            const F sign = _mm256_set1_ps(-0.f);
            for (int k = 0; k < kRadialTaps; ++k) {
                const F tau = _mm256_set1_ps(radialTau[k]);
                offX[k] = _mm256_xor_ps(_mm256_mul_ps(stepX, tau), sign);
                offY[k] = _mm256_xor_ps(_mm256_mul_ps(stepY, tau), sign);
            }
            F weighed;
            c = blurredAt<kRadialTaps>(picture, sx, sy, radialWeights, offX, offY, weighed);
            live = _mm256_and_ps(live, weighed);
        } else {
            c = bilinear(picture, sx, sy);
        }
        const F a = clampToOne(_mm256_mul_ps(c.a, _mm256_mul_ps(opacity, cornerMaskOf(u, qx, qy))));
        live = _mm256_and_ps(live, _mm256_cmp_ps(a, zero, _CMP_GT_OQ));
        if (_mm256_movemask_ps(live) == 0)
            continue;

        // blendPixel(): colour (by alpha unless premultiplied) plus the target by 1 - alpha. An
        // opaque lane gives the colour itself (the target times zero adds nothing), as the
        // scalar shortcut does.
        int* px = reinterpret_cast<int*>(line + 4 * x);
        const I storeMask = _mm256_castps_si256(live);
        // Where every lane drawn is opaque the target is multiplied by zero: not reading it
        // gives the same bytes and saves the load, the costliest step of an opaque layer.
        const bool opaque = _mm256_movemask_ps(_mm256_andnot_ps(_mm256_cmp_ps(a, one, _CMP_EQ_OQ), live)) == 0;
        const I target = opaque ? _mm256_setzero_si256() : _mm256_maskload_epi32(px, storeMask);
        const F keep = _mm256_sub_ps(one, a);
        const F k = premultiplied ? one : a;
        const F inv255 = _mm256_set1_ps(1.f / 255.f);
        auto out = [&](F colour, int shift) {
            const F dst = _mm256_mul_ps(channel(target, shift), inv255);
            return unorm8(_mm256_add_ps(_mm256_mul_ps(_mm256_min_ps(colour, one), k), _mm256_mul_ps(dst, keep)));
        };
        const I b = out(c.b, 0), g = out(c.g, 8), r = out(c.r, 16);
        const F dstA = _mm256_mul_ps(channel(target, 24), inv255);
        const I alpha = unorm8(_mm256_add_ps(a, _mm256_mul_ps(dstA, keep)));
        const I pixels = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)),
                                         _mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(alpha, 24)));
        _mm256_maskstore_epi32(px, storeMask, pixels);
    }
}

} // namespace CpuShading

#pragma GCC pop_options
#else
namespace CpuShading {
void shadeLayerSpanAvx2(const TransformUniforms&, const Plane&, const QuadInverse&, int, int, int, std::uint8_t*,
                        bool, float*, float*, bool)
{
}
} // namespace CpuShading
#endif
