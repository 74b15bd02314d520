/*
 * Works out on the processor the colour of single pixels of layers, shadows and the cursor ring,
 * and converts rows between YUV and BGRA. sourceOf describes a frame's planes; the layer path
 * samples plane 0 as four-byte BGRA, so a YUV source has to go through yuvToBgra or yuvToBgraRow
 * first. The fragment functions keep no state: they take uniforms and a position of 0 to 1 across
 * the quad and return a colour with separate alpha. Where a WideRows routine exists, it reports
 * how much it did and a scalar loop finishes the row. Blur weights and processor features are
 * found on first use and then shared.
 */
#include "compose/CpuShading.h"

#include "capture/PixelBuffer.h"
#include "compose/GPUFrame.h"
#include "compose/WideRows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace CpuShading {
namespace {

struct Vec2 {
    float x, y;
};

inline float clamp01(float v)
{
    return std::min(std::max(v, 0.f), 1.f);
}

// Hermite step that also runs downwards when e0 > e1.
inline float step3(float e0, float e1, float x)
{
    // With e0 = 0.9 and e1 = 0.85, x = 0.9 gives 0 and x = 0.85 gives 1. The two edges must
    // differ, or this divides by zero.
    const float v = clamp01((x - e0) / (e1 - e0));
    return v * v * (3.f - 2.f * v);
}

// Gives the share of a pixel that lies inside the rounded rectangle. It works in units of the
// quad's height, so the width is cornerRectRatio and corners stay round on wide quads.
inline float cornerMask(const TransformUniforms& u, float tx, float ty)
{
    if (u.cornerRadius <= 0.001f)
        return 1.f;
    const float w = u.cornerRectRatio;
    const float px = tx * w;
    const float py = ty;
    // A cornerRadius of 1 means half the shorter side: 0.5 when the ratio is 1.78, and 0.25 when
    // it is 0.5.
    const float r = w > 1.f ? u.cornerRadius * 0.5f : u.cornerRadius * w * 0.5f;
    const float e = 1.5f * std::max(u.texelSize[0], u.texelSize[1]);
    float cx, cy;
    // Only the four corner squares need a distance; everywhere else, straight edges included, the
    // mask is 1.
    if (px < r && py < r) {
        cx = r;
        cy = r;
    } else if (px > w - r && py < r) {
        cx = w - r;
        cy = r;
    } else if (px < r && py > 1.f - r) {
        cx = r;
        cy = 1.f - r;
    } else if (px > w - r && py > 1.f - r) {
        cx = w - r;
        cy = 1.f - r;
    } else {
        return 1.f;
    }
    // Negative inside the arc and positive outside. A pixel exactly on the arc gets 0.5, and the
    // fade reaches e to both sides, so the texel size must be above zero.
    const float d = std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy)) - r;
    return 1.f - step3(-e, e, d);
}

// Linear filtering with clamped edges, as GL_LINEAR with CLAMP_TO_EDGE; N channels in memory
// order. Down the columns first: a blur whose taps share a row filters that row once.
// Values come out as levels times scale.
template <int N>
inline void bilinearOf(const Plane& p, float u, float v, float out[4], float scale)
{
    // Texel centres sit at halves: with a width of 4, u = 0.5 gives x = 1.5, an equal mix of
    // texels 1 and 2.
    const float x = u * float(p.width) - 0.5f;
    const float y = v * float(p.height) - 0.5f;
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const float ax = x - fx;
    const float ay = y - fy;
    const int ix = int(fx);
    const int iy = int(fy);
    // Each neighbour is clamped on its own, so beyond the edge both fall on the border texel and
    // nothing is read outside the plane.
    const int x0 = std::clamp(ix, 0, p.width - 1);
    const int x1 = std::clamp(ix + 1, 0, p.width - 1);
    const int y0 = std::clamp(iy, 0, p.height - 1);
    const int y1 = std::clamp(iy + 1, 0, p.height - 1);
    const std::uint8_t* r0 = p.data + std::ptrdiff_t(y0) * p.stride;
    const std::uint8_t* r1 = p.data + std::ptrdiff_t(y1) * p.stride;
    for (int c = 0; c < N; ++c) {
        const float a = float(r0[x0 * N + c]);
        const float b = float(r0[x1 * N + c]);
        const float d = float(r1[x0 * N + c]);
        const float e = float(r1[x1 * N + c]);
        const float left = a + (d - a) * ay;
        const float right = b + (e - b) * ay;
        out[c] = (left + (right - left) * ax) * scale;
    }
}

#if defined(__SSE2__)
inline __m128 texelOf(const std::uint8_t* p)
{
    // memcpy reads four bytes at any alignment. Interleaving with zeros then widens them to 16 and
    // 32 bits, with the channel order kept.
    std::int32_t bytes;
    std::memcpy(&bytes, p, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero);
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
}

// The four channels at once, in the same order of operations as the generic form.
template <>
inline void bilinearOf<4>(const Plane& p, float u, float v, float out[4], float scale)
{
    const float x = u * float(p.width) - 0.5f;
    const float y = v * float(p.height) - 0.5f;
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const __m128 ax = _mm_set1_ps(x - fx);
    const __m128 ay = _mm_set1_ps(y - fy);
    const int ix = int(fx);
    const int iy = int(fy);
    // These are byte offsets, already times four, unlike the texel indexes of the generic form.
    const int x0 = std::clamp(ix, 0, p.width - 1) * 4;
    const int x1 = std::clamp(ix + 1, 0, p.width - 1) * 4;
    const std::uint8_t* r0 = p.data + std::ptrdiff_t(std::clamp(iy, 0, p.height - 1)) * p.stride;
    const std::uint8_t* r1 = p.data + std::ptrdiff_t(std::clamp(iy + 1, 0, p.height - 1)) * p.stride;
    const __m128 a = texelOf(r0 + x0);
    const __m128 b = texelOf(r0 + x1);
    const __m128 d = texelOf(r1 + x0);
    const __m128 e = texelOf(r1 + x1);
    const __m128 left = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(d, a), ay));
    const __m128 right = _mm_add_ps(b, _mm_mul_ps(_mm_sub_ps(e, b), ay));
    const __m128 mixed = _mm_add_ps(left, _mm_mul_ps(_mm_sub_ps(right, left), ax));
    _mm_storeu_ps(out, _mm_mul_ps(mixed, _mm_set1_ps(scale)));
}
#endif

// Colour 0..1, or 0..255 for levels.
inline Vec4 sampleRaw(const Source& source, float sx, float sy, bool levels = false)
{
    float t[4];
    // Four bytes are read for each texel whatever the source says, so plane 0 must be BGRA.
    bilinearOf<4>(source.planes[0], sx, sy, t, levels ? 1.f : 1.f / 255.f);
    // Memory order is B, G, R, A; the result is R, G, B, A.
    return {t[2], t[1], t[0], t[3]};
}

inline bool inside01(float x, float y)
{
    return x >= 0.f && x <= 1.f && y >= 0.f && y <= 1.f;
}

// The weight of each tap, worked out once rather than at every pixel.
template <int Count, int Falloff>
const float* tapWeights()
{
    // A static local is set up once, even when several threads arrive together, and each pair of
    // template arguments has a table of its own.
    static const auto weights = [] {
        std::array<float, Count> w{};
        for (int k = 0; k < Count; ++k)
            w[k] = blurTapWeight(Count, Falloff, k);
        return w;
    }();
    return weights.data();
}

// Weighted mean of Count samples along a line; tau runs -0.5..0.5, samples outside the picture
// are left out. Summed in levels and scaled once; the mean alpha of an opaque picture is 1.
template <int Count, int Falloff, typename Position>
Vec4 blurred(const Source& source, const Position& position)
{
    const float* tapWeight = tapWeights<Count, Falloff>();
    Vec4 sum;
    float weights = 0;
    for (int k = 0; k < Count; ++k) {
        const Vec2 p = position(blurTapPosition(Count, k));
        // A tap that is left out adds no weight either, so the blur does not darken towards the
        // picture's edge.
        if (!inside01(p.x, p.y))
            continue;
        const float w = tapWeight[k];
        const Vec4 v = sampleRaw(source, p.x, p.y, true);
        sum = {sum.r + v.r * w, sum.g + v.g * w, sum.b + v.b * w, sum.a + v.a * w};
        weights += w;
    }
    // Every tap fell outside; returning here avoids a division by zero.
    if (weights <= 0)
        return {};
    const float level = 1.f / 255.f;
    return {sum.r / weights * level, sum.g / weights * level, sum.b / weights * level,
            source.planes[0].opaque ? 1.f : sum.a / weights * level};
}

} // namespace

// Maps a point of the quad to a point of the source by mirroring, then region, then zoom, and
// samples there with at most one kind of blur. Opacity and corners only change alpha; the colour
// is not multiplied by it.
Vec4 layerFragment(const TransformUniforms& u, const Source& source, float qx, float qy)
{
    float tx = u.mirrorHorizontal > 0.5f ? 1.f - qx : qx;
    const float ty = qy;
    // A region without width or height means the whole picture.
    const bool regionSet = u.sourceRegion[2] > 0.0001f && u.sourceRegion[3] > 0.0001f;
    Vec2 base{tx, ty};
    Vec2 c{u.zoomCenter[0], u.zoomCenter[1]};
    Vec2 m{0.5f, 0.5f};
    if (regionSet) {
        // Position, zoom centre and middle all move into the region together, so the zoom below
        // works the same with or without one. A region at 0.5 with width 0.25 puts tx = 0.5 at
        // 0.625.
        base = {u.sourceRegion[0] + tx * u.sourceRegion[2], u.sourceRegion[1] + ty * u.sourceRegion[3]};
        c = {u.sourceRegion[0] + c.x * u.sourceRegion[2], u.sourceRegion[1] + c.y * u.sourceRegion[3]};
        m = {u.sourceRegion[0] + 0.5f * u.sourceRegion[2], u.sourceRegion[1] + 0.5f * u.sourceRegion[3]};
    }
    Vec2 s = base;
    // At a factor of about 1 the zoom centre has no effect, and the picture does not shift.
    if (std::fabs(u.zoomFactor - 1.f) >= 0.0001f) {
        // The middle of the quad shows the zoom centre. With a factor of 2 and a centre of 0.3, tx
        // from 0 to 1 reads 0.05 to 0.55; with a centre of 0.1 it starts at -0.15, which is
        // transparent.
        s = {c.x + (base.x - m.x) / u.zoomFactor, c.y + (base.y - m.y) / u.zoomFactor};
        if (!inside01(s.x, s.y))
            return {0, 0, 0, 0};
    }

    Vec4 raw;
    // Motion blur wins when both amounts are set; the two are never combined.
    if (u.motionBlurAmount > 0.001f) {
        // An amount of 1 along (1, 0) spreads the taps over 0.15 of the picture's width, half to
        // each side.
        const float amount = u.motionBlurAmount * 0.15f;
        raw = blurred<kDirectionalTaps, kDirectionalFalloff>(source, [&](float tau) {
            return Vec2{s.x + u.motionBlurDir[0] * amount * tau, s.y + u.motionBlurDir[1] * amount * tau};
        });
    } else if (u.blurAmount > 0.001f) {
        const float dx = s.x - c.x;
        const float dy = s.y - c.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        // At the zoom centre there is no direction to normalise; zero makes every tap read the
        // same point.
        const float nx = len > 1e-6f ? dx / len : 0.f;
        const float ny = len > 1e-6f ? dy / len : 0.f;
        // The smear grows with the distance from the centre: an amount of 1 at a distance of 0.4
        // gives a length of 0.04.
        const float amount = u.blurAmount * 0.1f * len;
        raw = blurred<kRadialTaps, kRadialFalloff>(source, [&](float tau) {
            return Vec2{s.x - nx * amount * tau, s.y - ny * amount * tau};
        });
    } else {
        raw = sampleRaw(source, s.x, s.y);
    }
    // The mask takes the position before mirroring, as the corners belong to the quad and not to
    // the source.
    raw.a *= u.opacity * cornerMask(u, qx, qy);
    return raw;
}

namespace {
struct ProcessorFeatures {
    bool avx2 = false;
    bool avx512 = false;
};

// The processor is asked once. On other architectures or compilers both flags stay false.
const ProcessorFeatures& processorFeatures()
{
    static const ProcessorFeatures features = [] {
        ProcessorFeatures f;
#if defined(__x86_64__) && defined(__GNUC__)
        f.avx2 = __builtin_cpu_supports("avx2");
        f.avx512 = __builtin_cpu_supports("avx512f");
#endif
        return f;
    }();
    return features;
}
} // namespace

bool processorHasAvx2()
{
    return processorFeatures().avx2;
}

bool processorHasAvx512()
{
    return processorFeatures().avx512;
}

// Hands out the same table that blurred uses, with kDirectionalTaps entries. It lives as long as
// the program and must not be freed.
const float* directionalTapWeights()
{
    return tapWeights<kDirectionalTaps, kDirectionalFalloff>();
}

const float* radialTapWeights()
{
    return tapWeights<kRadialTaps, kRadialFalloff>();
}

float blurTapWeight(int count, int falloff, int k)
{
    const float tau = blurTapPosition(count, k);
    // A bell curve that is 1 at the middle tap; with a falloff of 4 the ends at 0.5 get exp(-1),
    // about 0.37. The weights need not add up to 1, as blurred divides by their sum.
    return std::exp(-float(falloff) * tau * tau);
}

// The planes point into the frame's buffer without holding it, so the frame must outlive the
// Source. The buffer must not be null.
Source sourceOf(const GPUFrame& frame)
{
    const PixelBuffer& buffer = *frame.pixelBuffer;
    auto planeOf = [&](int index, int channels) {
        return Plane{buffer.planeData(index), buffer.planeStride(index), buffer.planeWidth(index),
                     buffer.planeHeight(index), channels};
    };
    Source source;
    switch (buffer.format()) {
    case PixelBuffer::Format::BGRA8:
        source.planes[0] = planeOf(0, 4);
        break;
    case PixelBuffer::Format::NV12VideoRange:
    case PixelBuffer::Format::NV12FullRange:
        source.yuv = true;
        source.planes[0] = planeOf(0, 1);
        source.planes[1] = planeOf(1, 2);
        // One chroma plane means cb and cr alternate in it; two means each has its own.
        // yuvToBgraRow picks its reading by this number.
        source.chromaPlanes = 1;
        break;
    case PixelBuffer::Format::I420:
        source.yuv = true;
        source.planes[0] = planeOf(0, 1);
        source.planes[1] = planeOf(1, 1);
        source.planes[2] = planeOf(2, 1);
        source.chromaPlanes = 2;
        break;
    }
    source.conversion = YuvConversion::forFrame(frame);
    return source;
}

void yuvToBgra(const Source& source, std::uint8_t* out, int stride, const QRect& area)
{
    forEachRow(area.height(), [&](int row) {
        const int y = area.top() + row;
        // out is the start of the whole picture, not of the area. QRect's right edge is the last
        // column inside, so one is added to get an exclusive end.
        yuvToBgraRow(source, y, area.left(), area.right() + 1, out + std::ptrdiff_t(y) * stride);
    });
}


// Converts pixels x0 up to but not including x1 of row y. out is the start of that output row, and
// pixels land at their own x in it.
void yuvToBgraRow(const Source& source, int y, int x0, int x1, std::uint8_t* out)
{
    const Plane& luma = source.planes[0];
    const Plane& chroma = source.planes[1];
    const YuvConversion& c = source.conversion;
    const int cw = chroma.width;
    // Only an exact half takes the short way: luma 1921 wide with chroma 961 goes through the
    // general case.
    const bool halfWidth = luma.width == 2 * cw;
    // Chroma texels [k0, k1) cover the pixels: pixels 2k and 2k + 1 of half-width chroma read
    // texels k - 1 to k + 1.
    const int k0 = halfWidth ? x0 / 2 : 0;
    // Pixels 3 to 5 (x0 = 3, x1 = 6) give texels 1 and 2, so pixels 2 to 5 are written.
    const int k1 = halfWidth ? (x1 + 1) / 2 : cw;
    // Chroma filtered down the column first (the filter is separable), once per chroma texel
    // instead of once per luma texel; cb and cr apart, each row with its edge texel repeated at
    // both ends.
    const float v = (float(y) + 0.5f) * float(chroma.height) / float(luma.height) - 0.5f;
    // With chroma of half height, luma row 0 lies at -0.25, where both rows clamp to 0. Row 1 lies
    // at 0.25, which is three quarters of chroma row 0 and one quarter of row 1.
    const float fv = std::floor(v);
    const float ay = v - fv;
    const int r0 = std::clamp(int(fv), 0, chroma.height - 1);
    const int r1 = std::clamp(int(fv) + 1, 0, chroma.height - 1);
    // Each thread has its own scratch rows, so different rows can be converted at the same time,
    // and the memory is reused from call to call.
    thread_local std::vector<float> columns;
    columns.resize(2 * std::size_t(cw + 2));
    float* cbRow = columns.data();
    float* crRow = cbRow + cw + 2;
    // The horizontal filter also reads one texel to either side, so the range is widened by one
    // where the plane allows it.
    const int from = halfWidth ? std::max(k0 - 1, 0) : 0;
    const int to = halfWidth ? std::min(k1 + 1, cw) : cw;
    auto filterDown = [&](const Plane& plane, int channels, int offset, float* row) {
        const std::uint8_t* top = plane.data + std::ptrdiff_t(r0) * plane.stride + offset;
        const std::uint8_t* bottom = plane.data + std::ptrdiff_t(r1) * plane.stride + offset;
        // The wide routine returns how many texels it did and the loop goes on from there. Texel k
        // is stored in slot k + 1, which leaves slot 0 for the repeated edge.
        for (int k = from + WideRows::filterChromaDown(top, bottom, channels, from, to, ay, row); k < to; ++k) {
            const float t = float(top[k * channels]);
            row[k + 1] = t + (float(bottom[k * channels]) - t) * ay;
        }
        // The end slots are needed only when the range touches the plane's edge; otherwise real
        // texels lie there.
        if (from == 0)
            row[0] = row[1];
        if (to == cw)
            row[cw + 1] = row[cw];
    };
    if (source.chromaPlanes == 1) {
        filterDown(chroma, 2, 0, cbRow);
        filterDown(chroma, 2, 1, crRow);
    } else {
        filterDown(chroma, 1, 0, cbRow);
        filterDown(source.planes[2], 1, 0, crRow);
    }
    const std::uint8_t* line = luma.data + std::ptrdiff_t(y) * luma.stride;
    auto store = [&](int x, float cbCode, float crCode) {
        // Brings the code to 0..1, takes off the offset and stretches the range. The conversion's
        // values decide between video and full range.
        const float yv = (float(line[x]) * (1.f / 255.f) - c.lumaOffset) * c.lumaScale;
        const float cb = (cbCode * (1.f / 255.f) - c.chromaOffset) * c.chromaScale;
        const float cr = (crCode * (1.f / 255.f) - c.chromaOffset) * c.chromaScale;
        out[4 * x] = toUnorm8(yv + c.cbToB * cb);
        out[4 * x + 1] = toUnorm8(yv + c.cbToG * cb + c.crToG * cr);
        out[4 * x + 2] = toUnorm8(yv + c.crToR * cr);
        out[4 * x + 3] = 255;
    };
    if (halfWidth) {
        // Half-width chroma: luma texel 2k sits at chroma k - 0.25, texel 2k + 1 at k + 0.25, so
        // the weights are 3/4 and 1/4, exactly what the general case below works out. Whole
        // pairs are converted, so a pixel either side of the area may be converted too.
        int k = k0 + WideRows::halfWidthChromaToBgra(line, cbRow, crRow, k0, k1, c, out);
        for (; k < k1; ++k) {
            // Because of the shifted slots, entry 0 here is texel k - 1, entry 1 is k and entry 2
            // is k + 1.
            const float* cbAt = cbRow + k; // left, mid, right
            const float* crAt = crRow + k;
            store(2 * k, cbAt[0] + (cbAt[1] - cbAt[0]) * 0.75f, crAt[0] + (crAt[1] - crAt[0]) * 0.75f);
            store(2 * k + 1, cbAt[1] + (cbAt[2] - cbAt[1]) * 0.25f, crAt[1] + (crAt[2] - crAt[1]) * 0.25f);
        }
        return;
    }
    const float kx = float(cw) / float(luma.width);
    for (int x = x0; x < x1; ++x) {
        // Chroma of full width gives kx = 1 and h = x, so the fraction is 0 and no neighbours are
        // mixed.
        const float h = (float(x) + 0.5f) * kx - 0.5f;
        const float fh = std::floor(h);
        const float ax = h - fh;
        // Clamped as a texel number first, then moved by one to its slot in the row.
        const int c0 = std::clamp(int(fh), 0, cw - 1) + 1;
        const int c1 = std::clamp(int(fh) + 1, 0, cw - 1) + 1;
        store(x, cbRow[c0] + (cbRow[c1] - cbRow[c0]) * ax, crRow[c0] + (crRow[c1] - crRow[c0]) * ax);
    }
}

namespace {
inline std::uint8_t lumaCode(const std::uint8_t* px)
{
    using namespace YuvCodes;
    // The pixel's bytes are B, G, R. The added 16 is the code of black in limited range.
    return toCode(kLumaR * float(px[2]) + kLumaG * float(px[1]) + kLumaB * float(px[0]) + 16.f);
}
} // namespace

// Turns two BGRA rows into two luma rows and one row each of cb and cr, so rows have to be handed
// over in pairs.
void bgraToYuv420Rows(const std::uint8_t* top, const std::uint8_t* bottom, int width,
                      std::uint8_t* lumaTop, std::uint8_t* lumaBottom, std::uint8_t* cbOut,
                      std::uint8_t* crOut)
{
    // Whole groups of sixteen first, then what is left.
    const int done = WideRows::bgraToYuv420(top, bottom, width, lumaTop, lumaBottom, cbOut, crOut);
    int x = done;
    for (; x < width; ++x) {
        lumaTop[x] = lumaCode(top + 4 * x);
        lumaBottom[x] = lumaCode(bottom + 4 * x);
    }
    // The wide part finishes whole pairs, so half its pixel count is the number of chroma samples
    // already written.
    int cx = done / 2;
    // Stops before an incomplete pair: a width of 5 gives two chroma samples, and the fifth column
    // gets luma only.
    for (; 2 * cx + 2 <= width; ++cx) {
        const int i = 8 * cx;
        using namespace YuvCodes;
        // The four pixels are added up and not averaged, so kCb and kCr have to include the
        // division by four.
        const float b = float(top[i] + top[i + 4] + bottom[i] + bottom[i + 4]);
        const float g = float(top[i + 1] + top[i + 5] + bottom[i + 1] + bottom[i + 5]);
        const float r = float(top[i + 2] + top[i + 6] + bottom[i + 2] + bottom[i + 6]);
        const float y = kKr * r + kKg * g + kKb * b;
        // In a grey block b, g and r are equal; with luma weights that add up to 1 both
        // differences vanish and cb and cr are 128.
        cbOut[cx] = toCode(128.f + kCb * (b - y));
        crOut[cx] = toCode(128.f + kCr * (r - y));
    }
}

// The quad is larger than the layer by the blur margin on each side. The shadow is full under the
// layer and fades out across that margin.
Vec4 shadowFragment(const TransformUniforms& u, float tx, float ty)
{
    // A margin of 0.1 leaves 0.8 for the layer, so tx = 0.1 maps to 0 and tx = 0.9 to 1. The lower
    // limit keeps the division below from reaching zero.
    const float su = std::max(1.f - 2.f * u.shadowBlurU, 0.0001f);
    const float sv = std::max(1.f - 2.f * u.shadowBlurV, 0.0001f);
    const float lu = (tx - u.shadowBlurU) / su;
    const float lv = (ty - u.shadowBlurV) / sv;
    // For shadows this uniform carries the layer's width divided by its height, not a zoom.
    const float aspect = u.zoomFactor;
    const float qx = lu * aspect;
    const float qy = lv;
    const float r = aspect > 1.f ? u.cornerRadius * 0.5f : u.cornerRadius * aspect * 0.5f;
    const float dx = std::fabs(qx - aspect * 0.5f) - (aspect * 0.5f - r);
    const float dy = std::fabs(qy - 0.5f) - (0.5f - r);
    const float ox = std::max(dx, 0.f);
    const float oy = std::max(dy, 0.f);
    // Signed distance to the rounded rectangle in units of the layer's height: negative inside,
    // zero on the outline. The first term covers the inside, the root the outside and the corners.
    const float sdf = std::min(std::max(dx, dy), 0.f) + std::sqrt(ox * ox + oy * oy) - r;
    // Scales the distance back to the quad's height and divides by the margin. With a margin of
    // 0.1, the top border has a distance of 0.125, times 0.8 over 0.1, which makes t = 1.
    const float t = clamp01(sdf * (1.f - 2.f * u.shadowBlurV) / std::max(u.shadowBlurV, 0.001f));
    // The square makes the fade steep near the layer and soft at the end: halfway out a quarter of
    // the opacity is left.
    return {0, 0, 0, u.opacity * (1.f - t) * (1.f - t)};
}

Vec4 ringFragment(const CursorUniforms& c, float tx, float ty)
{
    // Doubled so that d is 0 at the quad's centre and 1 at the middle of each side.
    const float d = 2.f * std::sqrt((tx - 0.5f) * (tx - 0.5f) + (ty - 0.5f) * (ty - 0.5f));
    // The product of a falling and a rising step leaves a band, full from 0.75 to 0.85 and gone
    // below 0.7 and above 0.9.
    const float ring = step3(0.9f, 0.85f, d) * step3(0.7f, 0.75f, d);
    const float inner = step3(0.7f, 0.6f, d);
    // A press adds a disc that is full up to 0.8 and fades out at 1.
    const float ripple = c.isPressed > 0.5f ? 0.3f * step3(1.0f, 0.8f, d) : 0.f;
    // The sum is not clamped here: at the centre of a pressed cursor it is 0.9 + 0.3 = 1.2, so the
    // user of this alpha has to limit it.
    return {c.color[0], c.color[1], c.color[2], ring + 0.9f * inner + ripple};
}


} // namespace CpuShading
