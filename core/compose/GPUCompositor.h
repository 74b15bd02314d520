#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class GPUFrame;
class PixelBuffer;
struct CursorImagePaths;
struct GPUClickEffectInfo;
struct GPULayerInfo;
struct GPUMouseInfo;
struct GPUSubtitleInfo;

// The drawing back end of composition. One frame: beginFrame, composeLayer for the background
// and each layer in stacking order, renderMouse (and renderClickEffect), renderSubtitle, endFrame.
// Drawing calls outside that bracket or before initialize do nothing. Not thread-safe: one
// thread at a time per instance.
class GPUCompositor
{
public:
    enum class Backend {
        OpenGL, // OpenGL 3.3 core on an offscreen surface (Mesa llvmpipe where there is no GPU)
        Cpu, // the same maths per pixel on the processor
        // The GPU pipeline: OpenGL, unless OpenGL is a rasteriser on the processor, where the
        // processor's compositor draws the same pixels several times faster.
        Gpu,
    };

    // A new, uninitialised compositor: output size -1 x -1, cursor base scale 1.5.
    static std::unique_ptr<GPUCompositor> create(Backend backend = Backend::OpenGL);
    // Tests hand out their own compositors (one they can mark lost, say) from create; an empty
    // maker restores the usual choice. Set while no compositor is being made.
    using MakerForTesting = std::function<std::unique_ptr<GPUCompositor>(Backend)>;
    static void setMakerForTesting(MakerForTesting maker);

    virtual ~GPUCompositor() = default;

    // Sets up the back end and an output of that size; true at once when already done.
    virtual bool initialize(const QSize& outputSize) = 0;
    virtual bool isInitialized() const = 0;
    // The GL context was lost; the compositor must be made again.
    virtual bool isDeviceLost() const = 0;
    // Rebuilds the output at a new size. True for the same size; false before initialize or
    // when the rebuild fails (the old size is kept, with no output until a later resize works).
    virtual bool resize(const QSize& outputSize) = 0;

    virtual void beginFrame(float r, float g, float b, float a) = 0;
    // Draws one layer (its shadow first) over what is there.
    virtual void composeLayer(const GPULayerInfo& layer) = 0;
    // Draws the rectangle (pixels of sourceSize, right and bottom inclusive) of the frame into
    // the compositor's crop target, made at the rectangle's size, and waits. The target stays
    // valid until a crop of another size after the next one. Null on bad input.
    virtual GPUFrame* cropFrame(GPUFrame* frame, const QSize& sourceSize, const QRect& rect) = 0;
    virtual void renderMouse(const GPUMouseInfo& mouse) = 0;
    virtual void renderClickEffect(const GPUClickEffectInfo& effect) = 0;
    // True when at least the arrow image loaded.
    virtual bool setCursorImagesFromPaths(const CursorImagePaths& paths) = 0;
    virtual bool hasCustomCursor() const = 0;
    virtual void setCursorBaseScale(float scale) = 0;
    // Registers the caption font file with this process and readies captions at the current
    // output size; a resize un-readies them.
    virtual bool initSubtitleRenderer(const QString& fontPath) = 0;
    virtual void renderSubtitle(const GPUSubtitleInfo& subtitle) = 0;
    virtual bool hasSubtitleRenderer() const = 0;
    // Pixels the text takes wrapped at maxWidth, centred; (0, 0) for empty text or before
    // initSubtitleRenderer.
    virtual QSizeF measureSubtitleTextSize(const QString& text, const QString& fontFamily,
                                           float fontSize, bool bold, bool italic,
                                           float maxWidth) = 0;
    // Draws the frame over the whole output, opaque.
    virtual void copyFrame(GPUFrame* frame) = 0;
    // Finishes the frame and returns the output (owned by the compositor, BGRA, rows top-down).
    // The picture is in its pixel buffer when this returns. A consumer that keeps the picture
    // takes its own reference to the buffer: a buffer somebody else holds is never drawn into
    // again. The pointer stays valid until the second size change after it, or destruction.
    virtual GPUFrame* endFrame() = 0;
    // Finishes the frame into an I420 buffer only, as endFrame then convertFrameToYUV420 would,
    // for a consumer that wants nothing but YUV (an encoder): the GL compositor then reads no
    // BGRA picture back. The output's BGRA buffer does not hold this picture. False, with the
    // frame left open, on bad arguments (i420 not I420 or smaller than the output, an odd
    // output size) or outside a frame.
    virtual bool endFrameToYUV420(PixelBuffer* i420) = 0;
    virtual QSize outputSize() const = 0;
    // The machine is too weak for full-size preview.
    virtual bool isLowEndGPU() const = 0;
    // The latest output's PixelBuffer, or null.
    virtual void* getNativeOutputHandle() const = 0;
    // Wraps a decoded AVFrame whose fourth data pointer (data[3]) holds a PixelBuffer*, without
    // copying; null (with a warning) when it holds none. Works before initialize.
    virtual std::unique_ptr<GPUFrame> createFrameFromHWFrame(void* avFrame, int width, int height) = 0;
    // Copies an image into a new BGRA frame; null for a null image or before initialize.
    virtual std::unique_ptr<GPUFrame> createFrameFromImage(const QImage& image) = 0;
    // Copies an image of the frame's nominal size into the frame's buffer.
    virtual bool updateFrameFromImage(GPUFrame* frame, const QImage& image) = 0;
    // Copies a BGRA frame into a 32-bit ARGB image.
    virtual bool downloadFrameToQImage(GPUFrame* frame, QImage& out) = 0;
    // Converts a BGRA frame (the output) to limited-range BT.709 4:2:0 for the encoder, into an
    // I420 buffer of the frame's nominal size (both even). False on bad arguments.
    virtual bool convertFrameToYUV420(GPUFrame* frame, PixelBuffer* i420) = 0;
};
