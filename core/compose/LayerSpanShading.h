#pragma once

#include "compose/CpuShading.h"
#include "compose/TransformUniforms.h"

#include <cstdint>

// Drawing a layer one row span at a time: the layer program of the GL compositor run for every
// target pixel of the span whose centre lies inside the placed quad, blended straight into the
// row. On processors with AVX2 eight pixels are shaded at once with the very same float
// operations in the same order, so both ways give the same bytes.
namespace CpuShading {

// The placed quad's transform inverted, taking a target pixel to the quad's texture coordinate.
struct QuadInverse {
    float ia = 0, ib = 0, ic = 0, id = 0, tx = 0, ty = 0;
    int width = 0, height = 0; // of the target
    bool valid = false;

    static QuadInverse of(const TransformUniforms& u, int width, int height);
    // The normalised device y of the centre of target row y.
    float rowY(int y) const { return 1.f - (float(y) + 0.5f) * 2.f / float(height) - ty; }
    // The texture coordinate of pixel x in the row at rowY; false where its centre is outside.
    bool coordinate(int x, float yn, float& qx, float& qy) const
    {
        const float xn = (float(x) + 0.5f) * 2.f / float(width) - 1.f - tx;
        const float lx = ia * xn + ib * yn;
        const float ly = ic * xn + id * yn;
        qx = (lx + 1.f) * 0.5f;
        qy = (1.f - ly) * 0.5f;
        return qx >= 0.f && qx < 1.f && qy >= 0.f && qy < 1.f;
    }
};

// Shades pixels [x0, x1) of target row y (line points at its pixel 0) from a BGRA picture and
// blends them in. A picture drawn as it is (a cursor sprite, a caption) is a layer with zoom 1
// and nothing else set.
void shadeLayerSpan(const TransformUniforms& u, const Plane& picture, const QuadInverse& quad, int y,
                    int x0, int x1, std::uint8_t* line, Blend blend = Blend::Straight);

// The ways apart, for the tests: one pixel at a time, and eight at a time (false, drawing
// nothing, where the processor lacks AVX2) with a blur sixteen lanes at a time where the
// processor has AVX-512 and widest allows it.
void shadeLayerSpanScalar(const TransformUniforms& u, const Plane& picture, const QuadInverse& quad,
                          int y, int x0, int x1, std::uint8_t* line, Blend blend = Blend::Straight);
bool shadeLayerSpanWide(const TransformUniforms& u, const Plane& picture, const QuadInverse& quad,
                        int y, int x0, int x1, std::uint8_t* line, Blend blend = Blend::Straight,
                        int widest = 16);

} // namespace CpuShading
