#include "compose/GPUCompositorCPU.h"

#include "capture/PixelBuffer.h"
#include "compose/CpuShading.h"
#include "compose/GPUFrame.h"
#include "compose/UniformBuilder.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace CpuShading;

namespace {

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

// Pixels [x0, x1) x [y0, y1) of the target that the placed quad may cover.
struct Box {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool isEmpty() const { return x1 <= x0 || y1 <= y0; }
};

Box boxOf(const TransformUniforms& u, int W, int H)
{
    const float* m = u.transform;
    const float a = m[0], b = m[1], c = m[4], d = m[5], tx = m[12], ty = m[13];
    if (std::fabs(a * d - b * c) < 1e-12f)
        return {};
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const float lx : {-1.f, 1.f}) {
        for (const float ly : {-1.f, 1.f}) {
            const float cx = (a * lx + c * ly + tx + 1.f) * 0.5f * W;
            const float cy = (1.f - (b * lx + d * ly + ty)) * 0.5f * H;
            minX = std::min(minX, cx);
            maxX = std::max(maxX, cx);
            minY = std::min(minY, cy);
            maxY = std::max(maxY, cy);
        }
    }
    return {std::max(0, int(std::floor(minX))), std::min(W, int(std::ceil(maxX))),
            std::max(0, int(std::floor(minY))), std::min(H, int(std::ceil(maxY)))};
}

// Calls pixel(x, y, qx, qy) for every pixel of a W x H target whose centre lies inside the
// placed quad, with the quad's texture coordinate; rows run on the thread pool.
template <typename Pixel>
void forEachCovered(const TransformUniforms& u, int W, int H, const Pixel& pixel)
{
    const Box box = boxOf(u, W, H);
    if (box.isEmpty())
        return;
    const float* m = u.transform;
    const float a = m[0], b = m[1], c = m[4], d = m[5], tx = m[12], ty = m[13];
    const float det = a * d - b * c;
    const float ia = d / det, ib = -c / det, ic = -b / det, id = a / det;
    forEachRow(box.y1 - box.y0, [&](int row) {
        const int y = box.y0 + row;
        const float yn = 1.f - (float(y) + 0.5f) * 2.f / float(H) - ty;
        for (int x = box.x0; x < box.x1; ++x) {
            const float xn = (float(x) + 0.5f) * 2.f / float(W) - 1.f - tx;
            const float lx = ia * xn + ib * yn;
            const float ly = ic * xn + id * yn;
            const float qx = (lx + 1.f) * 0.5f;
            const float qy = (1.f - ly) * 0.5f;
            if (qx < 0.f || qx >= 1.f || qy < 0.f || qy >= 1.f)
                continue;
            pixel(x, y, qx, qy);
        }
    });
}

// Shades every target pixel whose centre lies inside the placed quad.
template <typename Fragment>
void rasterize(GPUFrame& target, const TransformUniforms& u, Blend blend, const Fragment& fragment)
{
    PixelBuffer& buffer = *target.pixelBuffer;
    std::uint8_t* base = buffer.planeData(0);
    const int stride = buffer.planeStride(0);
    forEachCovered(u, target.width, target.height, [&](int x, int y, float qx, float qy) {
        const Vec4 colour = fragment(qx, qy);
        if (colour.a >= 0.f)
            blendPixel(base + std::ptrdiff_t(y) * stride + x * 4, colour, blend);
    });
}

Plane planeOf(const QImage& image)
{
    return Plane{image.constBits(), int(image.bytesPerLine()), image.width(), image.height(), 4};
}

} // namespace

bool GPUCompositorCPU::setUpBackend(const QSize&)
{
    return true;
}

void GPUCompositorCPU::beginTarget(GPUFrame& target, const float clearColor[4])
{
    m_target = &target;
    PixelBuffer& buffer = *target.pixelBuffer;
    const std::uint8_t bytes[4] = {toUnorm8(clearColor[2]), toUnorm8(clearColor[1]),
                                   toUnorm8(clearColor[0]), toUnorm8(clearColor[3])};
    std::uint32_t pixel;
    std::memcpy(&pixel, bytes, 4);
    forEachRow(buffer.height(), [&](int y) {
        auto* line = reinterpret_cast<std::uint32_t*>(buffer.planeData(0) + std::ptrdiff_t(y) * buffer.planeStride(0));
        std::fill_n(line, buffer.width(), pixel);
    });
}

void GPUCompositorCPU::finishTarget(GPUFrame&)
{
    m_target = nullptr;
}

void GPUCompositorCPU::drawFrame(const TransformUniforms& u, GPUFrame& frame, const QRect&)
{
    // Opaque fragments are stored without blending anyway.
    if (!m_target)
        return;
    Source source = sourceOf(frame);
    if (source.yuv) {
        // Drawn from its BGRA picture, as the GL compositor draws it.
        const int width = source.planes[0].width;
        const int height = source.planes[0].height;
        m_converted.resize(std::size_t(width) * 4 * std::size_t(height));
        yuvToBgra(source, m_converted.data(), width * 4, UniformBuilder::sampledTexels(u, QSize(width, height)));
        source = Source{};
        source.planes[0] = Plane{m_converted.data(), width * 4, width, height, 4};
    }
    rasterize(*m_target, u, Blend::Straight,
              [&](float qx, float qy) { return layerFragment(u, source, qx, qy); });
}

// A shadow depends on its uniforms alone and seldom changes between frames: its alpha is kept
// and only blended again.
const GPUCompositorCPU::ShadowMask& GPUCompositorCPU::shadowMask(const TransformUniforms& u, int W, int H)
{
    for (const ShadowMask& mask : m_shadowMasks) {
        if (mask.width == W && mask.height == H && std::memcmp(&mask.uniforms, &u, sizeof u) == 0)
            return mask;
    }
    ShadowMask& mask = m_shadowMasks[m_nextShadowMask];
    m_nextShadowMask = (m_nextShadowMask + 1) % m_shadowMasks.size();
    mask.uniforms = u;
    mask.width = W;
    mask.height = H;
    const Box box = boxOf(u, W, H);
    mask.x0 = box.x0;
    mask.y0 = box.y0;
    mask.boxWidth = box.isEmpty() ? 0 : box.x1 - box.x0;
    mask.alpha.assign(std::size_t(mask.boxWidth) * std::size_t(box.isEmpty() ? 0 : box.y1 - box.y0), 0.f);
    forEachCovered(u, W, H, [&](int x, int y, float qx, float qy) {
        mask.alpha[std::size_t(y - mask.y0) * mask.boxWidth + (x - mask.x0)] = shadowFragment(u, qx, qy).a;
    });
    return mask;
}

void GPUCompositorCPU::drawShadow(const TransformUniforms& u, const QRect& covered)
{
    if (!m_target)
        return;
    const ShadowMask& mask = shadowMask(u, m_target->width, m_target->height);
    if (mask.boxWidth == 0)
        return;
    PixelBuffer& buffer = *m_target->pixelBuffer;
    const int rows = int(mask.alpha.size() / std::size_t(mask.boxWidth));
    forEachRow(rows, [&](int row) {
        const int y = mask.y0 + row;
        const float* alpha = mask.alpha.data() + std::size_t(row) * mask.boxWidth;
        std::uint8_t* line = buffer.planeData(0) + std::ptrdiff_t(y) * buffer.planeStride(0)
            + mask.x0 * 4;
        // Pixels a layer paints opaque next are left alone.
        int skipFrom = mask.boxWidth, skipTo = mask.boxWidth;
        if (y >= covered.top() && y <= covered.bottom()) {
            skipFrom = std::clamp(covered.left() - mask.x0, 0, mask.boxWidth);
            skipTo = std::clamp(covered.right() + 1 - mask.x0, skipFrom, mask.boxWidth);
        }
        auto blendRange = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                if (alpha[x] > 0.f)
                    blendPixel(line + x * 4, Vec4{0, 0, 0, alpha[x]}, Blend::Straight);
            }
        };
        blendRange(0, skipFrom);
        blendRange(skipTo, mask.boxWidth);
    });
}

void GPUCompositorCPU::drawRing(const TransformUniforms& u, const CursorUniforms& cursor)
{
    if (m_target)
        rasterize(*m_target, u, Blend::Straight,
                  [&](float qx, float qy) { return ringFragment(cursor, qx, qy); });
}

void GPUCompositorCPU::drawStraightImage(const TransformUniforms& u, const QImage& image)
{
    if (!m_target)
        return;
    const Plane plane = planeOf(image);
    rasterize(*m_target, u, Blend::Straight,
              [&](float qx, float qy) { return imageFragment(plane, u.opacity, qx, qy); });
}

void GPUCompositorCPU::drawPremultipliedImage(const TransformUniforms& u, const QImage& image)
{
    if (!m_target)
        return;
    const Plane plane = planeOf(image);
    rasterize(*m_target, u, Blend::Premultiplied,
              [&](float qx, float qy) { return imageFragment(plane, 1.f, qx, qy); });
}

bool GPUCompositorCPU::convertToYuv(GPUFrame& bgra, PixelBuffer& i420)
{
    const PixelBuffer& src = *bgra.pixelBuffer;
    forEachRow(bgra.height / 2, [&](int cy) {
        const std::uint8_t* top = src.planeData(0) + std::ptrdiff_t(2 * cy) * src.planeStride(0);
        std::uint8_t* luma = i420.planeData(0) + std::ptrdiff_t(2 * cy) * i420.planeStride(0);
        bgraToYuv420Rows(top, top + src.planeStride(0), bgra.width, luma, luma + i420.planeStride(0),
                         i420.planeData(1) + std::ptrdiff_t(cy) * i420.planeStride(1),
                         i420.planeData(2) + std::ptrdiff_t(cy) * i420.planeStride(2));
    });
    return true;
}
