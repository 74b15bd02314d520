#include "compose/ScaledLayerRows.h"

#include <algorithm>
#include <cmath>

namespace {

// A weight 0..1 as a 1.15 fixed-point factor for the rounding high multiply.
std::int16_t weightOf(float a)
{
    const int w = int(a * 32768.f + 0.5f);
    return std::int16_t(w > 32767 ? 32767 : w < 0 ? 0 : w);
}

// The clamped texels either side of a sample at picture coordinate s (0..1 across size texels),
// and the weight of the second: GL_LINEAR with CLAMP_TO_EDGE, worked out as bilinearOf() does.
void texelsOf(float s, int size, int& first, int& second, std::int16_t& weight)
{
    const float x = s * float(size) - 0.5f;
    float fx = std::floor(x);
    const float a = x - fx;
    fx = std::clamp(fx, -2.f, float(size) + 1.f); // same clamped texels, no overflow
    first = std::clamp(int(fx), 0, size - 1);
    second = std::clamp(int(fx) + 1, 0, size - 1);
    weight = first == second ? 0 : weightOf(a);
}

} // namespace

// The AVX2 rows: raw pointers only, nothing from a header inline (its copy compiled here for
// AVX2 could be the one the linker keeps for the whole program).
#if defined(__x86_64__) && defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#include <immintrin.h>

namespace {

// a + (b - a) w with a, b in levels times 128 and w 1.15: _mm256_mulhrs_epi16 lane by lane.
inline std::int16_t mixScalar(std::int16_t a, std::int16_t b, std::int16_t w)
{
    return std::int16_t(a + ((std::int32_t(std::int16_t(b - a)) * w + 0x4000) >> 15));
}

// Texels [0, count) of two picture rows mixed down by weight, as levels times 128, four values
// a texel.
void filterDown(const std::uint8_t* top, const std::uint8_t* bottom, int count, std::int16_t weight,
                std::int16_t* out)
{
    const __m256i w = _mm256_set1_epi16(weight);
    int t = 0;
    for (; t + 4 <= count; t += 4) {
        const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * t)));
        const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * t)));
        const __m256i down = _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(b, a), 7), w);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * t), _mm256_add_epi16(_mm256_slli_epi16(a, 7), down));
    }
    for (int i = 4 * t; i < 4 * count; ++i)
        out[i] = mixScalar(std::int16_t(top[i] << 7), std::int16_t(bottom[i] << 7), weight);
}

// Four pixels across, levels times 128: each from the pair of filtered texels at its offset.
inline __m256i fourAcross(const std::int16_t* filtered, const std::int32_t* offsets, const std::int16_t* weights)
{
    const auto pair = [&](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(filtered + offsets[k])); };
    const __m256i first = _mm256_set_m128i(pair(2), pair(0)); // left, right of pixels 0 | 2
    const __m256i second = _mm256_set_m128i(pair(3), pair(1)); // of pixels 1 | 3
    const __m256i left = _mm256_unpacklo_epi64(first, second);
    const __m256i right = _mm256_unpackhi_epi64(first, second);
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights));
    return _mm256_add_epi16(left, _mm256_mulhrs_epi16(_mm256_sub_epi16(right, left), w));
}

inline std::int16_t oneAcross(const std::int16_t* filtered, std::int32_t offset, const std::int16_t* weights, int c)
{
    return mixScalar(filtered[offset + c], filtered[offset + c + 4], weights[c]);
}

// Eight pixels of levels times 128 rounded to opaque bytes.
inline __m256i eightBytes(__m256i low, __m256i high)
{
    const __m256i half = _mm256_set1_epi16(64);
    low = _mm256_srli_epi16(_mm256_add_epi16(low, half), 7);
    high = _mm256_srli_epi16(_mm256_add_epi16(high, half), 7);
    // Packed per half: pixels 0 1 4 5 | 2 3 6 7.
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), _MM_SHUFFLE(3, 1, 2, 0));
    return _mm256_or_si256(bytes, _mm256_set1_epi32(int(0xff000000u)));
}

inline void storeOpaque(std::uint8_t* out, const std::int16_t* levels)
{
    for (int c = 0; c < 3; ++c)
        out[c] = std::uint8_t((levels[c] + 64) >> 7);
    out[3] = 255;
}

// Pixels [0, count) of the row across the filtered texels, rounded to opaque bytes.
void filterAcross(const std::int16_t* filtered, const std::int32_t* offsets, const std::int16_t* weights, int count,
                  std::uint8_t* out)
{
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i low = fourAcross(filtered, offsets + i, weights + 4 * i);
        const __m256i high = fourAcross(filtered, offsets + i + 4, weights + 4 * i + 16);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), eightBytes(low, high));
    }
    for (; i < count; ++i) {
        std::int16_t levels[3];
        for (int c = 0; c < 3; ++c)
            levels[c] = oneAcross(filtered, offsets[i], weights + 4 * i, c);
        storeOpaque(out + 4 * i, levels);
    }
}

// Adds pixels [0, count) across the filtered texels, weighed share, to sum (levels times 128,
// four values a pixel).
void addAcross(const std::int16_t* filtered, const std::int32_t* offsets, const std::int16_t* weights,
               std::int16_t share, int count, std::int16_t* sum)
{
    const __m256i s = _mm256_set1_epi16(share);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m256i* at = reinterpret_cast<__m256i*>(sum + 4 * i);
        const __m256i mixed = fourAcross(filtered, offsets + i, weights + 4 * i);
        _mm256_storeu_si256(at, _mm256_add_epi16(_mm256_loadu_si256(at), _mm256_mulhrs_epi16(mixed, s)));
    }
    for (; i < count; ++i) {
        for (int c = 0; c < 4; ++c) {
            const std::int16_t v = oneAcross(filtered, offsets[i], weights + 4 * i, c);
            sum[4 * i + c] = std::int16_t(sum[4 * i + c] + ((std::int32_t(v) * share + 0x4000) >> 15));
        }
    }
}

// The summed pixels [0, count) rounded to opaque bytes.
void storeSum(const std::int16_t* sum, int count, std::uint8_t* out)
{
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sum + 4 * i));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sum + 4 * i + 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), eightBytes(low, high));
    }
    for (; i < count; ++i)
        storeOpaque(out + 4 * i, sum + 4 * i);
}

} // namespace
#pragma GCC pop_options
#else
namespace {
void filterDown(const std::uint8_t*, const std::uint8_t*, int, std::int16_t, std::int16_t*) {}
void filterAcross(const std::int16_t*, const std::int32_t*, const std::int16_t*, int, std::uint8_t*) {}
void addAcross(const std::int16_t*, const std::int32_t*, const std::int16_t*, std::int16_t, int, std::int16_t*) {}
void storeSum(const std::int16_t*, int, std::uint8_t*) {}
} // namespace
#endif

namespace CpuShading {

bool ScaledLayerRows::prepare(const TransformUniforms& u, const Plane& picture, const QuadInverse& quad, int x0,
                              int x1)
{
    // The blend of an opaque pixel is its colour, so only opaque pictures at full opacity.
    if (!processorHasAvx2() || !quad.valid || quad.ib != 0.f || quad.ic != 0.f || picture.channels != 4
        || !picture.opaque || picture.width < 1 || picture.height < 1 || !(u.opacity >= 1.f) || x1 <= x0)
        return false;
    m_u = u;
    m_picture = picture;
    m_quad = quad;
    const float zoomDelta = u.zoomFactor - 1.f;
    m_zoomed = (zoomDelta < 0.f ? -zoomDelta : zoomDelta) >= 0.0001f;
    const float w = u.cornerRectRatio;
    m_cornerRadius = u.cornerRadius <= 0.001f ? 0.f : w > 1.f ? u.cornerRadius * 0.5f : u.cornerRadius * w * 0.5f;
    m_cornerRatio = w;
    m_cornerEdge = 1.5f * std::max(u.texelSize[0], u.texelSize[1]);
    m_regionSet = u.sourceRegion[2] > 0.0001f && u.sourceRegion[3] > 0.0001f;
    for (int axis = 0; axis < 2; ++axis) {
        m_zoomCentre[axis] = inRegion(axis, u.zoomCenter[axis]);
        m_regionMiddle[axis] = inRegion(axis, 0.5f);
    }

    // The taps, as the layer program places them where all of them fall inside the picture.
    const bool directional = u.motionBlurAmount > 0.001f;
    const bool radial = !directional && u.blurAmount > 0.001f;
    const int tapCount = directional ? kDirectionalTaps : radial ? kRadialTaps : 1;
    const float* tapWeights = directional ? directionalTapWeights() : radial ? radialTapWeights() : nullptr;
    m_taps.resize(std::size_t(tapCount));
    float total = 0;
    for (int k = 0; k < tapCount; ++k)
        total += tapWeights ? tapWeights[k] : 1.f;
    for (int k = 0; k < tapCount; ++k) {
        Tap& tap = m_taps[std::size_t(k)];
        tap.centre[0] = tap.centre[1] = tap.offset[0] = tap.offset[1] = 0.f;
        tap.factor = 1.f;
        const float tau = blurTapPosition(tapCount, k);
        if (directional) {
            const float amount = u.motionBlurAmount * 0.15f;
            tap.offset[0] = u.motionBlurDir[0] * amount * tau;
            tap.offset[1] = u.motionBlurDir[1] * amount * tau;
        } else if (radial) {
            // s - n (b len) tau with n = (s - c) / len: the picture scaled about c.
            tap.centre[0] = m_zoomCentre[0];
            tap.centre[1] = m_zoomCentre[1];
            tap.factor = 1.f - u.blurAmount * 0.1f * tau;
        }
        tap.share = tapWeights ? weightOf(tapWeights[k] / total) : 32767;
    }

    // Every column as the layer program places it (with no y term: the layer is unturned).
    std::vector<Column>& columns = m_columns;
    std::vector<int>& firsts = m_firsts;
    std::vector<std::int16_t>& weights = m_firstWeights;
    columns.resize(std::size_t(x1 - x0));
    firsts.resize(std::size_t(x1 - x0) * std::size_t(tapCount));
    weights.resize(firsts.size());
    const bool mirror = u.mirrorHorizontal > 0.5f;
    for (int x = x0; x < x1; ++x) {
        Column& c = columns[std::size_t(x - x0)];
        const float xn = (float(x) + 0.5f) * 2.f / float(quad.width) - 1.f - quad.tx;
        const float qx = (quad.ia * xn + 1.f) * 0.5f;
        const float tx = mirror ? 1.f - qx : qx;
        const float sx = sampled(0, tx);
        c.live = qx >= 0.f && qx < 1.f && (!m_zoomed || (sx >= 0.f && sx <= 1.f));
        c.fast = c.live;
        for (int k = 0; k < tapCount; ++k) {
            const std::size_t at = std::size_t(x - x0) * std::size_t(tapCount) + std::size_t(k);
            const float s = tapCount == 1 ? sx : m_taps[std::size_t(k)].along(0, sx);
            c.fast = c.fast && (tapCount == 1 || (s >= 0.f && s <= 1.f));
            int second = 0;
            texelsOf(s, picture.width, firsts[at], second, weights[at]);
        }
    }
    // Each kind of column must make one run.
    const auto runOf = [&](bool Column::*flag, int& from, int& to) {
        int x = x0;
        while (x < x1 && !(columns[std::size_t(x - x0)].*flag))
            ++x;
        from = x;
        while (x < x1 && columns[std::size_t(x - x0)].*flag)
            ++x;
        to = x;
        while (x < x1 && !(columns[std::size_t(x - x0)].*flag))
            ++x;
        return x == x1;
    };
    if (!runOf(&Column::live, m_liveFrom, m_liveTo) || !runOf(&Column::fast, m_fastFrom, m_fastTo)
        || m_liveFrom == m_liveTo)
        return false;
    if (m_fastFrom == m_fastTo)
        m_fastFrom = m_fastTo = m_liveTo;

    const std::size_t fast = std::size_t(m_fastTo - m_fastFrom);
    for (int k = 0; k < tapCount; ++k) {
        Tap& tap = m_taps[std::size_t(k)];
        const auto at = [&](std::size_t i) { return (std::size_t(m_fastFrom - x0) + i) * std::size_t(tapCount) + std::size_t(k); };
        tap.texelFrom = picture.width;
        tap.texelTo = 0;
        for (std::size_t i = 0; i < fast; ++i) {
            tap.texelFrom = std::min(tap.texelFrom, firsts[at(i)]);
            tap.texelTo = std::max(tap.texelTo, firsts[at(i)]);
        }
        tap.offsets.resize(fast);
        tap.weights.resize(4 * fast);
        for (std::size_t i = 0; i < fast; ++i) {
            tap.offsets[i] = 4 * (firsts[at(i)] - tap.texelFrom);
            std::fill_n(tap.weights.begin() + std::ptrdiff_t(4 * i), 4, weights[at(i)]);
        }
    }
    return true;
}

float ScaledLayerRows::inRegion(int axis, float t) const
{
    return m_regionSet ? m_u.sourceRegion[axis] + t * m_u.sourceRegion[axis + 2] : t;
}

float ScaledLayerRows::sampled(int axis, float t) const
{
    const float s = inRegion(axis, t);
    return m_zoomed ? m_zoomCentre[axis] + (s - m_regionMiddle[axis]) / m_u.zoomFactor : s;
}

bool ScaledLayerRows::rowOf(int y, float& sy, float& qy) const
{
    qy = (1.f - m_quad.id * m_quad.rowY(y)) * 0.5f;
    sy = sampled(1, qy);
    return qy >= 0.f && qy < 1.f && (!m_zoomed || (sy >= 0.f && sy <= 1.f));
}

void ScaledLayerRows::wholeColumns(float qy, int& from, int& to) const
{
    const float r = m_cornerRadius;
    from = m_fastFrom;
    to = m_fastTo;
    if (r == 0.f || !(qy < r || qy > 1.f - r))
        return;
    // The mask is 1 between the corners, and within them where the distance from the corner's
    // centre is within r less the edge.
    const float dy = qy - (qy < r ? r : 1.f - r);
    const float reach = r - m_cornerEdge;
    const float half = reach > 0.f && reach * reach > dy * dy ? std::sqrt(reach * reach - dy * dy) : 0.f;
    // Target column of quad coordinate px (px = qx w), inverting prepare()'s mapping.
    const auto columnOf = [&](float px) {
        const float xn = (2.f * px / m_cornerRatio - 1.f) / m_quad.ia;
        return (xn + 1.f + m_quad.tx) * float(m_quad.width) * 0.5f - 0.5f;
    };
    const float a = columnOf(r - half), b = columnOf(m_cornerRatio - r + half);
    from = std::max(m_fastFrom, int(std::ceil(std::min(a, b))) + 1);
    to = std::min(m_fastTo, int(std::floor(std::max(a, b))));
}

void ScaledLayerRows::shadeRow(int y, std::uint8_t* line, Blend blend) const
{
    float sy = 0, qy = 0;
    if (!rowOf(y, sy, qy))
        return;
    const bool blurred = m_taps.size() > 1;
    bool fastRow = true;
    for (const Tap& tap : m_taps) {
        const float s = tap.along(1, sy);
        fastRow = fastRow && (!blurred || (s >= 0.f && s <= 1.f));
    }
    int from = 0, to = 0;
    wholeColumns(qy, from, to);
    if (!fastRow || from >= to) {
        shadeLayerSpan(m_u, m_picture, m_quad, y, m_liveFrom, m_liveTo, line, blend);
        return;
    }
    // Where a blur tap falls outside, or the corners blend by their mask: drawn the general way.
    shadeLayerSpan(m_u, m_picture, m_quad, y, m_liveFrom, from, line, blend);
    shadeLayerSpan(m_u, m_picture, m_quad, y, to, m_liveTo, line, blend);

    thread_local std::vector<std::int16_t> filtered, sum;
    const int count = to - from;
    if (blurred) {
        if (sum.size() < 4 * std::size_t(count))
            sum.resize(4 * std::size_t(count));
        std::fill_n(sum.begin(), 4 * std::size_t(count), std::int16_t(0));
    }
    const std::size_t i = std::size_t(from - m_fastFrom);
    const std::ptrdiff_t stride = m_picture.stride;
    for (const Tap& tap : m_taps) {
        int row0 = 0, row1 = 0;
        std::int16_t weight = 0;
        texelsOf(blurred ? tap.along(1, sy) : sy, m_picture.height, row0, row1, weight);
        const int first = tap.offsets[i] / 4 + tap.texelFrom;
        const int last = tap.offsets[i + std::size_t(count) - 1] / 4 + tap.texelFrom;
        const int texelFrom = std::min(first, last);
        const int texelTo = std::min(std::max(first, last) + 1, m_picture.width - 1);
        // Room for every texel a column reads, and the one right of the last (weighed 0 there).
        const std::size_t needed = 4 * std::size_t(tap.texelTo - tap.texelFrom + 2);
        if (filtered.size() < needed)
            filtered.resize(needed);
        filterDown(m_picture.data + row0 * stride + 4 * texelFrom, m_picture.data + row1 * stride + 4 * texelFrom,
                   texelTo - texelFrom + 1, weight, filtered.data() + 4 * (texelFrom - tap.texelFrom));
        if (blurred)
            addAcross(filtered.data(), tap.offsets.data() + i, tap.weights.data() + 4 * i, tap.share, count, sum.data());
        else
            filterAcross(filtered.data(), tap.offsets.data() + i, tap.weights.data() + 4 * i, count, line + 4 * from);
    }
    if (blurred)
        storeSum(sum.data(), count, line + 4 * from);
}

} // namespace CpuShading
