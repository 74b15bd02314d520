#pragma once

#include "compose/CursorImageSet.h"
#include "compose/CursorUniforms.h"
#include "compose/GPUCompositor.h"
#include "compose/SubtitleRasterizer.h"
#include "compose/TransformUniforms.h"

#include <memory>
#include <vector>

// What the OpenGL compositor and its CPU twin share: state, frame bracket, output targets,
// uniforms, cursor images, captions and the copies between images and pixel buffers. The back
// ends draw the quads.
class CompositorBase : public GPUCompositor
{
public:
    CompositorBase();
    ~CompositorBase() override;

    bool initialize(const QSize& outputSize) override;
    bool isInitialized() const override { return m_initialized; }
    bool isDeviceLost() const override { return false; }
    bool resize(const QSize& outputSize) override;
    void beginFrame(float r, float g, float b, float a) override;
    void composeLayer(const GPULayerInfo& layer) override;
    GPUFrame* cropFrame(GPUFrame* frame, const QSize& sourceSize, const QRect& rect) override;
    void renderMouse(const GPUMouseInfo& mouse) override;
    void renderClickEffect(const GPUClickEffectInfo& effect) override;
    bool setCursorImagesFromPaths(const CursorImagePaths& paths) override;
    bool hasCustomCursor() const override { return m_cursors.isLoaded(); }
    void setCursorBaseScale(float scale) override { m_cursorBaseScale = scale; }
    bool initSubtitleRenderer(const QString& fontPath) override;
    void renderSubtitle(const GPUSubtitleInfo& subtitle) override;
    bool hasSubtitleRenderer() const override { return m_subtitleReady; }
    QSizeF measureSubtitleTextSize(const QString& text, const QString& fontFamily, float fontSize,
                                   bool bold, bool italic, float maxWidth) override;
    void copyFrame(GPUFrame* frame) override;
    GPUFrame* endFrame() override;
    bool endFrameToYUV420(PixelBuffer* i420) override;
    QSize outputSize() const override { return m_outputSize; }
    void* getNativeOutputHandle() const override;
    std::unique_ptr<GPUFrame> createFrameFromHWFrame(void* avFrame, int width, int height) override;
    std::unique_ptr<GPUFrame> createFrameFromImage(const QImage& image) override;
    bool updateFrameFromImage(GPUFrame* frame, const QImage& image) override;
    bool downloadFrameToQImage(GPUFrame* frame, QImage& out) override;
    bool convertFrameToYUV420(GPUFrame* frame, PixelBuffer* i420) override;

protected:
    // Back-end hooks; the base calls them only between a successful setUp and destruction.
    virtual bool setUpBackend(const QSize& outputSize) = 0;
    // Starts drawing into target (a BGRA render target of any size), cleared to the colour.
    virtual void beginTarget(GPUFrame& target, const float clearColor[4]) = 0;
    // Finishes the drawing; the picture is in the target's pixel buffer afterwards.
    virtual void finishTarget(GPUFrame& target) = 0;
    // Finishes the drawing into the I420 buffer only; by default the picture is read back and
    // converted.
    virtual bool finishTargetToYuv(GPUFrame& target, PixelBuffer& i420);
    // A BGRA, NV12 or I420 frame through the layer program.
    // opaque (maybe empty): pixels the layer is sure to paint opaque, with nothing to blend.
    virtual void drawFrame(const TransformUniforms& u, GPUFrame& frame, const QRect& opaque) = 0;
    // The shadow, less the pixels of covered (maybe empty): a layer paints them opaque next.
    virtual void drawShadow(const TransformUniforms& u, const QRect& covered) = 0;
    virtual void drawRing(const TransformUniforms& u, const CursorUniforms& cursor) = 0;
    // A straight-alpha ARGB32 image (cursor sprites).
    virtual void drawStraightImage(const TransformUniforms& u, const QImage& image) = 0;
    // A premultiplied ARGB32 image (captions), blended as premultiplied colour.
    virtual void drawPremultipliedImage(const TransformUniforms& u, const QImage& image) = 0;
    // Limited-range BT.709 4:2:0 of a BGRA frame.
    virtual bool convertToYuv(GPUFrame& bgra, PixelBuffer& i420) = 0;

    const char* m_logTag = "[Compositor]";

private:
    bool makeOutputTargets();
    GPUFrame* acquireTarget();

    bool m_initialized = false;
    QSize m_outputSize{-1, -1};
    std::vector<std::unique_ptr<GPUFrame>> m_targets;
    std::vector<std::unique_ptr<GPUFrame>> m_previousTargets;
    GPUFrame* m_current = nullptr; // the target of the frame being drawn or last drawn
    bool m_inFrame = false;
    std::unique_ptr<GPUFrame> m_cropTarget;
    std::unique_ptr<GPUFrame> m_previousCropTarget;
    CursorImageSet m_cursors;
    float m_cursorBaseScale = 1.5f;
    SubtitleRasterizer m_subtitles;
    bool m_subtitleReady = false;
};
