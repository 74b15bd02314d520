#pragma once

#include "compose/CpuShading.h"
#include "compose/LayerSpanShading.h"
#include "compose/TransformUniforms.h"

#include <cstdint>
#include <vector>

namespace CpuShading {

// An opaque picture drawn unturned and fully opaque (a screen or a camera, scaled, zoomed,
// mirrored or cut to a region, blurred or not) samples the same picture columns in every row and
// the same picture rows across a row, and so does every tap of its blur: a directional tap is
// the picture moved, a radial one the picture scaled about the zoom's centre. So each tap's
// columns, texels and weights are worked out once a draw, and each row is filtered down each
// tap's two picture rows, then across, in 16-bit fixed point: within a level of shadeLayerSpan(),
// which it hands the pixels to whose blur reaches past the picture and the rounded corners' edge
// pixels.
class ScaledLayerRows
{
public:
    // False, and nothing to shade, where the draw is not such a draw or the processor lacks
    // AVX2; shadeLayerSpan() then draws it.
    bool prepare(const TransformUniforms& u, const Plane& picture, const QuadInverse& quad, int x0, int x1);
    // Shades pixels [x0, x1) of target row y, as shadeLayerSpan() does. Rows may be shaded from
    // several threads at once.
    void shadeRow(int y, std::uint8_t* line, Blend blend) const;

private:
    // A sample of the picture at (s - centre) factor + centre + offset, each way, for the
    // layer's sample point s, weighed share (1.15 fixed point) of the blur.
    struct Tap {
        float centre[2] = {0, 0};
        float factor = 1;
        float offset[2] = {0, 0};
        std::int16_t share = 0;
        // Picture columns [texelFrom, texelTo] are filtered down for each row; for every fast
        // column, where its left texel lies in the filtered row (in 16-bit values, four a texel)
        // and its right texel's weight, four times over.
        int texelFrom = 0, texelTo = 0;
        std::vector<std::int32_t> offsets;
        std::vector<std::int16_t> weights;

        float along(int axis, float s) const { return (s - centre[axis]) * factor + centre[axis] + offset[axis]; }
    };
    // Texture coordinate t along an axis mapped into the source region (where one is set).
    float inRegion(int axis, float t) const;
    // The layer's sample point along an axis for texture coordinate t (mirrored already):
    // into the region, then zoomed about its centre.
    float sampled(int axis, float t) const;
    // The layer's sample point for target row y and its quad coordinate; false where the row
    // lies outside the layer.
    bool rowOf(int y, float& sy, float& qy) const;
    // Within the fast columns, those of the row at quad coordinate qy where the corner mask is
    // exactly 1: in the corners' band the chord the rounding leaves whole (a column short each
    // side, so that no pixel the mask shades is taken for whole).
    void wholeColumns(float qy, int& from, int& to) const;

    TransformUniforms m_u;
    Plane m_picture;
    QuadInverse m_quad;
    // Target columns [m_liveFrom, m_liveTo) are drawn; [m_fastFrom, m_fastTo) of them have every
    // tap inside the picture.
    int m_liveFrom = 0, m_liveTo = 0, m_fastFrom = 0, m_fastTo = 0;
    std::vector<Tap> m_taps;
    // What prepare() works out for every column, kept between draws.
    struct Column {
        bool live, fast;
    };
    std::vector<Column> m_columns;
    std::vector<int> m_firsts; // each tap's left texel, tap by tap within a column
    std::vector<std::int16_t> m_firstWeights; // and its right texel's weight
    float m_cornerRadius = 0; // the corner mask's r in quad units, 0 without corners
    float m_cornerRatio = 1, m_cornerEdge = 0; // its width and the half width of its soft edge
    bool m_zoomed = false;
    bool m_regionSet = false;
    float m_zoomCentre[2] = {0, 0}, m_regionMiddle[2] = {0, 0}; // in the picture
};

} // namespace CpuShading
