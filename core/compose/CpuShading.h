#pragma once

#include "compose/CursorUniforms.h"
#include "compose/TransformUniforms.h"
#include "compose/YuvConversion.h"

#include <QRect>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstdint>
#include <vector>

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

// Rows 2 cy and 2 cy + 1 of a BGRA picture width pixels wide (width even) as limited-range
// BT.709: their lumas and the row of 4:2:0 chroma under them.
void bgraToYuv420Rows(const std::uint8_t* top, const std::uint8_t* bottom, int width,
                      std::uint8_t* lumaTop, std::uint8_t* lumaBottom, std::uint8_t* cb,
                      std::uint8_t* cr);

// A layer over a BGRA source.
Vec4 layerFragment(const TransformUniforms& u, const Source& source, float tx, float ty);
Vec4 shadowFragment(const TransformUniforms& u, float tx, float ty);
Vec4 ringFragment(const CursorUniforms& c, float tx, float ty);
// An ARGB32 image (B, G, R, A bytes) sampled at the texture coordinate.
Vec4 imageFragment(const Plane& image, float opacity, float tx, float ty);

} // namespace CpuShading
