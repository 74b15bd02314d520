#include "compose/GPUCompositorCPU.h"

#include "capture/PixelBuffer.h"
#include "compose/CpuShading.h"
#include "compose/GPUFrame.h"
#include "compose/LayerSpanShading.h"
#include "compose/UniformBuilder.h"
#include "compose/WideRows.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>


using namespace CpuShading;

namespace {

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
    const QuadInverse quad = QuadInverse::of(u, W, H);
    forEachRow(box.y1 - box.y0, [&](int row) {
        const int y = box.y0 + row;
        const float yn = quad.rowY(y);
        for (int x = box.x0; x < box.x1; ++x) {
            float qx, qy;
            if (quad.coordinate(x, yn, qx, qy))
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

// A picture drawn as it is: the layer program at zoom 1, with no blur, corners or mirror.
TransformUniforms imageUniforms(const TransformUniforms& placed, float opacity)
{
    TransformUniforms u;
    std::memcpy(u.transform, placed.transform, sizeof u.transform);
    u.opacity = opacity;
    u.zoomFactor = 1.f;
    return u;
}

// Where a picture lands texel for pixel: no turn, scale, zoom, blur, mirror, region, corners or
// transparency, and the whole picture inside the target at whole pixels. Then pixel (x, y) of
// the target samples texel (x - at.x, y - at.y) exactly, and the picture can be converted
// straight into the target.
bool placedTexelForPixel(const TransformUniforms& u, int pictureWidth, int pictureHeight, int W, int H, QPoint& at)
{
    const float* m = u.transform;
    if (m[1] != 0.f || m[4] != 0.f || m[0] <= 0.f || m[5] <= 0.f)
        return false;
    if (u.mirrorHorizontal > 0.5f || u.motionBlurAmount > 0.001f || u.blurAmount > 0.001f
        || u.cornerRadius > 0.001f || u.opacity < 1.f || std::fabs(u.zoomFactor - 1.f) >= 0.0001f)
        return false;
    const bool regionSet = u.sourceRegion[2] > 0.0001f && u.sourceRegion[3] > 0.0001f;
    if (regionSet
        && (u.sourceRegion[0] != 0.f || u.sourceRegion[1] != 0.f || u.sourceRegion[2] != 1.f || u.sourceRegion[3] != 1.f))
        return false;
    const double left = (double(m[12]) - m[0] + 1.0) * 0.5 * W;
    const double width = double(m[0]) * W;
    const double top = (1.0 - (double(m[13]) + m[5])) * 0.5 * H;
    const double height = double(m[5]) * H;
    constexpr double kSlack = 1e-3; // far below what moves a sample by a level
    const auto whole = [](double v) { return std::fabs(v - std::round(v)) < kSlack; };
    if (!whole(left) || !whole(top) || std::fabs(width - pictureWidth) >= kSlack
        || std::fabs(height - pictureHeight) >= kSlack)
        return false;
    at = QPoint(int(std::lround(left)), int(std::lround(top)));
    return at.x() >= 0 && at.y() >= 0 && at.x() + pictureWidth <= W && at.y() + pictureHeight <= H;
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
    // Cleared before the first draw that shows it: a layer covering the whole target opaque
    // (a full-canvas screen) leaves nothing of it.
    const std::uint8_t bytes[4] = {toUnorm8(clearColor[2]), toUnorm8(clearColor[1]),
                                   toUnorm8(clearColor[0]), toUnorm8(clearColor[3])};
    std::memcpy(&m_clearPixel, bytes, 4);
    m_clearPending = true;
}

void GPUCompositorCPU::clearIfPending(const QRect& paintedOpaque)
{
    if (!m_target || !m_clearPending)
        return;
    m_clearPending = false;
    PixelBuffer& buffer = *m_target->pixelBuffer;
    const std::uint32_t pixel = m_clearPixel;
    const int width = buffer.width();
    // The pixels the next draw paints opaque are left out: it writes them whatever they hold.
    const QRect whole(0, 0, width, buffer.height());
    const QRect skip = paintedOpaque & whole;
    if (skip == whole)
        return;
    forEachRow(buffer.height(), [&](int y) {
        auto* line = reinterpret_cast<std::uint32_t*>(buffer.planeData(0) + std::ptrdiff_t(y) * buffer.planeStride(0));
        if (skip.isEmpty() || y < skip.top() || y > skip.bottom()) {
            std::fill_n(line, width, pixel);
            return;
        }
        std::fill_n(line, skip.left(), pixel);
        std::fill(line + skip.right() + 1, line + width, pixel);
    });
}

void GPUCompositorCPU::finishTarget(GPUFrame&)
{
    clearIfPending();
    m_target = nullptr;
}

void GPUCompositorCPU::drawFrame(const TransformUniforms& u, GPUFrame& frame, const QRect& opaque)
{
    // Opaque fragments are stored without blending anyway.
    if (!m_target)
        return;
    Source source = sourceOf(frame);
    QPoint at;
    // YUV pixels are converted in pairs: an odd width would write one past the picture.
    if (source.yuv && source.planes[0].width % 2 == 0
        && placedTexelForPixel(u, source.planes[0].width, source.planes[0].height, m_target->width,
                               m_target->height, at)) {
        // Converted straight into the target: the same bytes the BGRA picture would give.
        PixelBuffer& target = *m_target->pixelBuffer;
        const int width = source.planes[0].width;
        const int height = source.planes[0].height;
        // Every pixel of the picture is written: the clear colour goes only around it.
        clearIfPending(QRect(at, QSize(width, height)));
        forEachRow(height, [&](int y) {
            yuvToBgraRow(source, y, 0, width,
                         target.planeData(0) + std::ptrdiff_t(at.y() + y) * target.planeStride(0) + at.x() * 4);
        });
        return;
    }
    if (source.yuv) {
        // Drawn from its BGRA picture, as the GL compositor draws it.
        const int width = source.planes[0].width;
        const int height = source.planes[0].height;
        // Grown only: the screen and the camera take turns, and growing back zero-fills.
        const std::size_t bytes = std::size_t(width) * 4 * std::size_t(height);
        if (m_converted.size() < bytes)
            m_converted.resize(bytes);
        yuvToBgra(source, m_converted.data(), width * 4, UniformBuilder::sampledTexels(u, QSize(width, height)));
        source = Source{};
        source.planes[0] = Plane{m_converted.data(), width * 4, width, height, 4, true};
    }
    shadeQuad(u, source.planes[0], Blend::Straight, opaque);
}

void GPUCompositorCPU::shadeQuad(const TransformUniforms& u, const Plane& picture, Blend blend,
                                 const QRect& paintedOpaque)
{
    clearIfPending(paintedOpaque);
    PixelBuffer& target = *m_target->pixelBuffer;
    const Box box = boxOf(u, m_target->width, m_target->height);
    if (box.isEmpty())
        return;
    const QuadInverse quad = QuadInverse::of(u, m_target->width, m_target->height);
    const bool scaled = m_scaledRows.prepare(u, picture, quad, box.x0, box.x1);
    forEachRow(box.y1 - box.y0, [&](int row) {
        const int y = box.y0 + row;
        std::uint8_t* line = target.planeData(0) + std::ptrdiff_t(y) * target.planeStride(0);
        if (scaled)
            m_scaledRows.shadeRow(y, line, blend);
        else
            shadeLayerSpan(u, picture, quad, y, box.x0, box.x1, line, blend);
    });
}

int GPUCompositorCPU::ShadowMask::heldRuns(int row, Run runs[2]) const
{
    if (row < coveredTop || row >= coveredBottom) {
        runs[0] = {0, boxWidth};
        return 1;
    }
    runs[0] = {0, skipFrom};
    runs[1] = {skipTo, boxWidth};
    return 2;
}

std::size_t GPUCompositorCPU::ShadowMask::rowStart(int row) const
{
    const int crossing = std::clamp(row - coveredTop, 0, coveredBottom - coveredTop);
    const int whole = row - crossing;
    return std::size_t(whole) * std::size_t(boxWidth) + std::size_t(crossing) * std::size_t(boxWidth - (skipTo - skipFrom));
}

// A shadow depends on its uniforms alone and seldom changes between frames: its alpha is kept
// and only blended again. What lies under the layer's opaque inside is never drawn, so it is
// neither worked out nor kept (a screen's shadow is mostly that).
const GPUCompositorCPU::ShadowMask& GPUCompositorCPU::shadowMask(const TransformUniforms& u, int W, int H,
                                                                 const QRect& covered)
{
    for (const ShadowMask& mask : m_shadowMasks) {
        if (mask.width == W && mask.height == H && mask.covered == covered
            && std::memcmp(&mask.uniforms, &u, sizeof u) == 0)
            return mask;
    }
    ShadowMask& mask = m_shadowMasks[m_nextShadowMask];
    m_nextShadowMask = (m_nextShadowMask + 1) % m_shadowMasks.size();
    mask.uniforms = u;
    mask.width = W;
    mask.height = H;
    mask.covered = covered;
    const Box box = boxOf(u, W, H);
    mask.x0 = box.x0;
    mask.y0 = box.y0;
    mask.boxWidth = box.isEmpty() ? 0 : box.x1 - box.x0;
    mask.rows = box.isEmpty() ? 0 : box.y1 - box.y0;
    mask.coveredTop = mask.coveredBottom = mask.skipFrom = mask.skipTo = 0;
    if (!covered.isEmpty() && mask.rows > 0) {
        mask.coveredTop = std::clamp(covered.top() - mask.y0, 0, mask.rows);
        mask.coveredBottom = std::clamp(covered.bottom() + 1 - mask.y0, mask.coveredTop, mask.rows);
        mask.skipFrom = std::clamp(covered.left() - mask.x0, 0, mask.boxWidth);
        mask.skipTo = std::clamp(covered.right() + 1 - mask.x0, mask.skipFrom, mask.boxWidth);
    }
    // Assigned anew, not grown: a mask of a smaller shadow gives its memory back.
    std::vector<float>(mask.rowStart(mask.rows), 0.f).swap(mask.alpha);
    if (mask.alpha.empty())
        return mask;
    const QuadInverse quad = QuadInverse::of(u, W, H);
    forEachRow(mask.rows, [&](int row) {
        const float yn = quad.rowY(mask.y0 + row);
        float* alpha = mask.alpha.data() + mask.rowStart(row);
        ShadowMask::Run runs[2];
        const int count = mask.heldRuns(row, runs);
        for (int r = 0; r < count; ++r) {
            for (int bx = runs[r].from; bx < runs[r].to; ++bx, ++alpha) {
                float qx, qy;
                if (quad.coordinate(mask.x0 + bx, yn, qx, qy))
                    *alpha = shadowFragment(u, qx, qy).a;
            }
        }
    });
    return mask;
}

void GPUCompositorCPU::drawShadow(const TransformUniforms& u, const QRect& covered)
{
    if (!m_target)
        return;
    const ShadowMask& mask = shadowMask(u, m_target->width, m_target->height, covered);
    if (mask.alpha.empty())
        return;
    // The layer drawn next paints the covered pixels opaque.
    clearIfPending(covered);
    PixelBuffer& buffer = *m_target->pixelBuffer;
    forEachRow(mask.rows, [&](int row) {
        const float* alpha = mask.alpha.data() + mask.rowStart(row);
        std::uint8_t* line = buffer.planeData(0) + std::ptrdiff_t(mask.y0 + row) * buffer.planeStride(0) + mask.x0 * 4;
        // Pixels a layer paints opaque next are not held, and left alone.
        ShadowMask::Run runs[2];
        const int count = mask.heldRuns(row, runs);
        for (int r = 0; r < count; ++r) {
            std::uint8_t* pixels = line + runs[r].from * 4;
            const int n = runs[r].to - runs[r].from;
            for (int x = WideRows::blendBlack(pixels, alpha, n); x < n; ++x) {
                if (alpha[x] > 0.f)
                    blendPixel(pixels + x * 4, Vec4{0, 0, 0, alpha[x]}, Blend::Straight);
            }
            alpha += n;
        }
    });
}

void GPUCompositorCPU::drawRing(const TransformUniforms& u, const CursorUniforms& cursor)
{
    clearIfPending();
    if (m_target)
        rasterize(*m_target, u, Blend::Straight,
                  [&](float qx, float qy) { return ringFragment(cursor, qx, qy); });
}

void GPUCompositorCPU::drawStraightImage(const TransformUniforms& u, const QImage& image)
{
    if (m_target)
        shadeQuad(imageUniforms(u, u.opacity), planeOf(image), Blend::Straight);
}

void GPUCompositorCPU::drawPremultipliedImage(const TransformUniforms& u, const QImage& image)
{
    if (!m_target)
        return;
    const TransformUniforms placed = imageUniforms(u, 1.f);
    const Plane picture = planeOf(image);
    QPoint at;
    if (!placedTexelForPixel(placed, picture.width, picture.height, m_target->width, m_target->height, at)) {
        shadeQuad(placed, picture, Blend::Premultiplied);
        return;
    }
    // Texel for pixel (a caption as it was rasterised): every row blended over as it is.
    clearIfPending();
    PixelBuffer& target = *m_target->pixelBuffer;
    forEachRow(picture.height, [&](int y) {
        const std::uint8_t* texels = picture.data + std::ptrdiff_t(y) * picture.stride;
        std::uint8_t* line = target.planeData(0) + std::ptrdiff_t(at.y() + y) * target.planeStride(0) + 4 * at.x();
        for (int x = WideRows::blendPremultiplied(texels, line, picture.width); x < picture.width; ++x) {
            const std::uint8_t* t = texels + 4 * x;
            const float level = 1.f / 255.f;
            blendPixel(line + 4 * x, Vec4{t[2] * level, t[1] * level, t[0] * level, t[3] * level}, Blend::Premultiplied);
        }
    });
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
