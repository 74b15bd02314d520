#pragma once

#include "compose/CompositorBase.h"
#include "compose/CpuShading.h"
#include "compose/ScaledLayerRows.h"

#include <array>
#include <cstdint>
#include <vector>

// The compositor on the processor: the GL programs' maths per pixel, rows split across threads.
// The reference for the GL compositor and the software export path.
class GPUCompositorCPU : public CompositorBase
{
public:
    bool isLowEndGPU() const override { return true; }

protected:
    bool setUpBackend(const QSize& outputSize) override;
    void beginTarget(GPUFrame& target, const float clearColor[4]) override;
    void finishTarget(GPUFrame& target) override;
    void drawFrame(const TransformUniforms& u, GPUFrame& frame, const QRect& opaque) override;
    void drawShadow(const TransformUniforms& u, const QRect& covered) override;
    void drawRing(const TransformUniforms& u, const CursorUniforms& cursor) override;
    void drawStraightImage(const TransformUniforms& u, const QImage& image) override;
    void drawPremultipliedImage(const TransformUniforms& u, const QImage& image) override;
    bool convertToYuv(GPUFrame& bgra, PixelBuffer& i420) override;

private:
    // Draws a BGRA picture over the pixels whose centre the placed quad covers.
    // paintedOpaque: pixels the quad is known to paint opaque (see clearIfPending()).
    void shadeQuad(const TransformUniforms& u, const CpuShading::Plane& picture, CpuShading::Blend blend,
                   const QRect& paintedOpaque = QRect());

    // A shadow's alpha over its box, less the pixels under the covered rectangle: a row that
    // crosses it holds the pixels left of it, then those right of it.
    struct ShadowMask {
        struct Run {
            int from = 0, to = 0; // box columns
        };
        TransformUniforms uniforms;
        int width = 0, height = 0; // of the target
        QRect covered;
        int x0 = 0, y0 = 0, boxWidth = 0, rows = 0;
        // Box columns [skipFrom, skipTo) of the rows in [coveredTop, coveredBottom) are not held.
        int coveredTop = 0, coveredBottom = 0, skipFrom = 0, skipTo = 0;
        std::vector<float> alpha; // the runs of each row in turn; 0 where nothing is drawn

        // The runs of box columns a row holds, one or two; returns how many.
        int heldRuns(int row, Run runs[2]) const;
        // Where a row's runs begin in alpha; rowStart(rows) is the whole size.
        std::size_t rowStart(int row) const;
    };
    const ShadowMask& shadowMask(const TransformUniforms& u, int width, int height, const QRect& covered);

    // Fills the target with the clear colour unless a draw already covered all of it; pixels in
    // paintedOpaque are left for the draw about to paint them opaque.
    void clearIfPending(const QRect& paintedOpaque = QRect());

    GPUFrame* m_target = nullptr;
    std::uint32_t m_clearPixel = 0;
    bool m_clearPending = false;
    std::array<ShadowMask, 4> m_shadowMasks;
    size_t m_nextShadowMask = 0;
    // A YUV layer's picture as BGRA, made once per draw.
    std::vector<std::uint8_t> m_converted;
    // The columns of a scaled opaque layer, worked out once a draw.
    CpuShading::ScaledLayerRows m_scaledRows;
};
