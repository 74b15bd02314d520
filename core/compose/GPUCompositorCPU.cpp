#include "compose/GPUCompositorCPU.h"

#include "capture/PixelBuffer.h"
#include "compose/CpuShading.h"
#include "compose/GPUFrame.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace CpuShading;

namespace {

enum class Blend {
    Straight, // colour by source alpha, alpha over
    Premultiplied,
};

inline void blendPixel(std::uint8_t* px, const Vec4& c, Blend blend)
{
    const float a = std::min(std::max(c.a, 0.f), 1.f);
    // Clear and opaque fragments give what the full formula gives, without reading the target.
    if (a <= 0.f)
        return;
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
}

// Runs rows [0, rows) in bands on the global thread pool.
template <typename RowFunction>
void forEachRow(int rows, const RowFunction& row)
{
    const int bands = std::clamp(QThread::idealThreadCount(), 1, 32);
    if (rows < 64 || bands == 1) {
        for (int y = 0; y < rows; ++y)
            row(y);
        return;
    }
    std::vector<int> starts;
    const int step = (rows + bands - 1) / bands;
    for (int y = 0; y < rows; y += step)
        starts.push_back(y);
    QtConcurrent::blockingMap(starts, [&](int start) {
        const int end = std::min(rows, start + step);
        for (int y = start; y < end; ++y)
            row(y);
    });
}

// Shades every target pixel whose centre lies inside the placed quad.
template <typename Fragment>
void rasterize(GPUFrame& target, const TransformUniforms& u, Blend blend, const Fragment& fragment)
{
    PixelBuffer& buffer = *target.pixelBuffer;
    const int W = target.width;
    const int H = target.height;
    const float* m = u.transform;
    const float a = m[0], b = m[1], c = m[4], d = m[5], tx = m[12], ty = m[13];
    const float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f)
        return;
    // Bounding box of the quad's corners in pixels.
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
    const int x0 = std::max(0, int(std::floor(minX)));
    const int x1 = std::min(W, int(std::ceil(maxX)));
    const int y0 = std::max(0, int(std::floor(minY)));
    const int y1 = std::min(H, int(std::ceil(maxY)));
    if (x1 <= x0 || y1 <= y0)
        return;
    std::uint8_t* base = buffer.planeData(0);
    const int stride = buffer.planeStride(0);
    const float ia = d / det, ib = -c / det, ic = -b / det, id = a / det;
    forEachRow(y1 - y0, [&](int row) {
        const int y = y0 + row;
        const float yn = 1.f - (float(y) + 0.5f) * 2.f / float(H) - ty;
        std::uint8_t* line = base + std::ptrdiff_t(y) * stride;
        for (int x = x0; x < x1; ++x) {
            const float xn = (float(x) + 0.5f) * 2.f / float(W) - 1.f - tx;
            const float lx = ia * xn + ib * yn;
            const float ly = ic * xn + id * yn;
            const float qx = (lx + 1.f) * 0.5f;
            const float qy = (1.f - ly) * 0.5f;
            if (qx < 0.f || qx >= 1.f || qy < 0.f || qy >= 1.f)
                continue;
            const Vec4 colour = fragment(qx, qy);
            if (colour.a < 0.f)
                continue;
            blendPixel(line + x * 4, colour, blend);
        }
    });
}

Plane planeOf(const PixelBuffer& buffer, int index, int channels)
{
    return Plane{buffer.planeData(index), buffer.planeStride(index), buffer.planeWidth(index),
                 buffer.planeHeight(index), channels};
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

void GPUCompositorCPU::drawFrame(const TransformUniforms& u, GPUFrame& frame)
{
    if (!m_target)
        return;
    const PixelBuffer& buffer = *frame.pixelBuffer;
    Plane source;
    if (buffer.format() == PixelBuffer::Format::BGRA8) {
        source = planeOf(buffer, 0, 4);
    } else {
        YuvSource yuv;
        yuv.planes[0] = planeOf(buffer, 0, 1);
        if (buffer.format() == PixelBuffer::Format::I420) {
            yuv.planes[1] = planeOf(buffer, 1, 1);
            yuv.planes[2] = planeOf(buffer, 2, 1);
            yuv.chromaPlanes = 2;
        } else {
            yuv.planes[1] = planeOf(buffer, 1, 2);
        }
        yuv.conversion = YuvConversion::forFrame(frame);
        source = Plane{nullptr, buffer.width() * 4, buffer.width(), buffer.height(), 4};
        m_converted.resize(std::size_t(source.stride) * std::size_t(source.height));
        std::uint8_t* out = m_converted.data();
        forEachRow(source.height, [&](int y) {
            yuvToBgraRow(yuv, y, out + std::ptrdiff_t(y) * source.stride);
        });
        source.data = out;
    }
    rasterize(*m_target, u, Blend::Straight,
              [&](float qx, float qy) { return layerFragment(u, source, qx, qy); });
}

void GPUCompositorCPU::drawShadow(const TransformUniforms& u)
{
    if (m_target)
        rasterize(*m_target, u, Blend::Straight,
                  [&](float qx, float qy) { return shadowFragment(u, qx, qy); });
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
    const int W = bgra.width;
    const int H = bgra.height;
    constexpr float kr = 0.2126f, kb = 0.0722f, kg = 1.f - kr - kb;
    auto luma = [&](float r, float g, float b) { return kr * r + kg * g + kb * b; };
    forEachRow(H / 2, [&](int cy) {
        for (int dy = 0; dy < 2; ++dy) {
            const std::uint8_t* line = src.planeData(0) + std::ptrdiff_t(2 * cy + dy) * src.planeStride(0);
            std::uint8_t* out = i420.planeData(0) + std::ptrdiff_t(2 * cy + dy) * i420.planeStride(0);
            for (int x = 0; x < W; ++x) {
                const float y = luma(line[4 * x + 2] / 255.f, line[4 * x + 1] / 255.f, line[4 * x] / 255.f);
                out[x] = toUnorm8((16.f + 219.f * y) / 255.f);
            }
        }
        const std::uint8_t* l0 = src.planeData(0) + std::ptrdiff_t(2 * cy) * src.planeStride(0);
        const std::uint8_t* l1 = l0 + src.planeStride(0);
        std::uint8_t* u = i420.planeData(1) + std::ptrdiff_t(cy) * i420.planeStride(1);
        std::uint8_t* v = i420.planeData(2) + std::ptrdiff_t(cy) * i420.planeStride(2);
        for (int cx = 0; cx < W / 2; ++cx) {
            const int i = 8 * cx;
            const float b = (l0[i] + l0[i + 4] + l1[i] + l1[i + 4]) / (4.f * 255.f);
            const float g = (l0[i + 1] + l0[i + 5] + l1[i + 1] + l1[i + 5]) / (4.f * 255.f);
            const float r = (l0[i + 2] + l0[i + 6] + l1[i + 2] + l1[i + 6]) / (4.f * 255.f);
            const float y = luma(r, g, b);
            u[cx] = toUnorm8((128.f + 224.f * (b - y) / (2.f * (1.f - kb))) / 255.f);
            v[cx] = toUnorm8((128.f + 224.f * (r - y) / (2.f * (1.f - kr))) / 255.f);
        }
    });
    return true;
}
