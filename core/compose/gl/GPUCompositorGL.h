#pragma once

#include "capture/SerialQueue.h"
#include "compose/CompositorBase.h"

#include <atomic>
#include <memory>

class GLCompositorState;

// The compositor on OpenGL 3.3 core (Mesa llvmpipe where there is no GPU). A context on an
// offscreen surface lives on the compositor's own GL thread, where every GL call runs; drawing
// calls are queued there and the frame's end waits for them.
class GPUCompositorGL : public CompositorBase
{
public:
    GPUCompositorGL();
    ~GPUCompositorGL() override;

    bool isDeviceLost() const override;
    bool isLowEndGPU() const override;
    // From now on reports its context lost, as a driver reset would, while still drawing.
    void markDeviceLostForTesting() { m_lostForTesting = true; }

protected:
    bool setUpBackend(const QSize& outputSize) override;
    void beginTarget(GPUFrame& target, const float clearColor[4]) override;
    void finishTarget(GPUFrame& target) override;
    bool finishTargetToYuv(GPUFrame& target, PixelBuffer& i420) override;
    void drawFrame(const TransformUniforms& u, GPUFrame& frame, const QRect& opaque) override;
    void drawShadow(const TransformUniforms& u, const QRect& covered) override;
    void drawRing(const TransformUniforms& u, const CursorUniforms& cursor) override;
    void drawStraightImage(const TransformUniforms& u, const QImage& image) override;
    void drawPremultipliedImage(const TransformUniforms& u, const QImage& image) override;
    bool convertToYuv(GPUFrame& bgra, PixelBuffer& i420) override;

private:
    // A frame of its own over the same buffer, for work that runs after the call returns.
    static std::shared_ptr<GPUFrame> shareFrame(const GPUFrame& frame);

    std::atomic<bool> m_lostForTesting{false};
    SerialQueue m_glThread;
    std::unique_ptr<GLCompositorState> m_gl; // created, used and destroyed on m_glThread
};
