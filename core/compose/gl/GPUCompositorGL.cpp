/*
 * Passes each compositor operation on to a GLCompositorState that lives on one GL thread. A frame
 * starts with beginTarget, goes through the draw calls, which are queued and return at once, and
 * ends in a blocking finish or YUV conversion. setUpBackend has to succeed before any drawing,
 * because the queued work uses m_gl without checking it.
 */
#include "compose/gl/GPUCompositorGL.h"

#include "compose/GPUFrame.h"
#include "compose/gl/GLCompositorState.h"

#include <array>

GPUCompositorGL::GPUCompositorGL()
    : m_glThread(QStringLiteral("GLCompositor"))
{
}

GPUCompositorGL::~GPUCompositorGL()
{
    // The state is destroyed on the GL thread, behind draws still queued that use it, and the
    // thread stops only afterwards.
    m_glThread.sync([this] { m_gl.reset(); });
    m_glThread.shutdown();
}

bool GPUCompositorGL::isDeviceLost() const
{
    if (m_lostForTesting)
        return true;
    bool lost = false;
    // The cast is needed because sync is not const; the task only reads. Without a state the
    // answer is false.
    const_cast<SerialQueue&>(m_glThread).sync([&] { lost = m_gl && m_gl->isLost(); });
    return lost;
}

bool GPUCompositorGL::isLowEndGPU() const
{
    // Mesa's software rasterisers draw on the processor: preview at a reduced size there.
    return m_gl && m_gl->isSoftwareRenderer();
}

bool GPUCompositorGL::setUpBackend(const QSize&)
{
    bool ok = false;
    m_glThread.sync([&] {
        // Built in a local first, so a failed setup leaves m_gl empty and the half-made state is
        // destroyed on this same thread.
        auto state = std::make_unique<GLCompositorState>();
        ok = state->setUp();
        if (ok)
            m_gl = std::move(state);
    });
    return ok;
}

// Drawing calls are queued to the GL thread without waiting; each holds its own reference to
// the pictures it reads. finishTarget waits for all of them and for the read-back.
void GPUCompositorGL::beginTarget(GPUFrame& target, const float clearColor[4])
{
    // clearColor is a pointer into the caller's memory, which may be gone when the task runs, so
    // the values are copied.
    std::array<float, 4> clear{clearColor[0], clearColor[1], clearColor[2], clearColor[3]};
    auto frame = shareFrame(target);
    m_glThread.async([this, frame, clear] {
        m_gl->beginTarget(*frame->pixelBuffer, QSize(frame->width, frame->height), clear.data());
    });
}

void GPUCompositorGL::finishTarget(GPUFrame& target)
{
    m_glThread.sync([&] { m_gl->finishTarget(*target.pixelBuffer, QSize(target.width, target.height)); });
}

bool GPUCompositorGL::finishTargetToYuv(GPUFrame& target, PixelBuffer& i420)
{
    bool ok = false;
    // Capturing by reference is fine with sync, since the caller's variables outlive the wait.
    m_glThread.sync([&] { ok = m_gl->finishTargetToYuv(QSize(target.width, target.height), i420); });
    return ok;
}

void GPUCompositorGL::drawFrame(const TransformUniforms& u, GPUFrame& frame, const QRect& opaque)
{
    auto shared = shareFrame(frame);
    m_glThread.async([this, u, shared, opaque] { m_gl->drawFrame(u, *shared, opaque); });
}

void GPUCompositorGL::drawShadow(const TransformUniforms& u, const QRect& covered)
{
    m_glThread.async([this, u, covered] { m_gl->drawShadow(u, covered); });
}

void GPUCompositorGL::drawRing(const TransformUniforms& u, const CursorUniforms& cursor)
{
    m_glThread.async([this, u, cursor] { m_gl->drawRing(u, cursor); });
}

void GPUCompositorGL::drawStraightImage(const TransformUniforms& u, const QImage& image)
{
    m_glThread.async([this, u, image] { m_gl->drawImage(u, image, false); });
}

void GPUCompositorGL::drawPremultipliedImage(const TransformUniforms& u, const QImage& image)
{
    m_glThread.async([this, u, image] { m_gl->drawImage(u, image, true); });
}

std::shared_ptr<GPUFrame> GPUCompositorGL::shareFrame(const GPUFrame& frame)
{
    std::shared_ptr<GPUFrame> shared =
        GPUFrame::createFromPixelBuffer(frame.pixelBuffer, frame.width, frame.height);
    // The new frame is built from buffer and size alone, so the colour description has to be
    // carried over separately.
    shared->yuvMatrix = frame.yuvMatrix;
    shared->yuvFullRange = frame.yuvFullRange;
    return shared;
}

bool GPUCompositorGL::convertToYuv(GPUFrame& bgra, PixelBuffer& i420)
{
    bool ok = false;
    m_glThread.sync([&] { ok = m_gl->convertToYuv(bgra, i420); });
    return ok;
}
