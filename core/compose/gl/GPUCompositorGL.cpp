#include "compose/gl/GPUCompositorGL.h"

#include "compose/GPUFrame.h"
#include "compose/gl/GLCompositorState.h"

GPUCompositorGL::GPUCompositorGL()
    : m_glThread(QStringLiteral("GLCompositor"))
{
}

GPUCompositorGL::~GPUCompositorGL()
{
    m_glThread.sync([this] { m_gl.reset(); });
    m_glThread.shutdown();
}

bool GPUCompositorGL::isDeviceLost() const
{
    bool lost = false;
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
        auto state = std::make_unique<GLCompositorState>();
        ok = state->setUp();
        if (ok)
            m_gl = std::move(state);
    });
    return ok;
}

void GPUCompositorGL::beginTarget(GPUFrame& target, const float clearColor[4])
{
    m_glThread.sync([&] {
        m_gl->beginTarget(*target.pixelBuffer, QSize(target.width, target.height), clearColor);
    });
}

void GPUCompositorGL::finishTarget(GPUFrame& target)
{
    m_glThread.sync([&] { m_gl->finishTarget(*target.pixelBuffer, QSize(target.width, target.height)); });
}

void GPUCompositorGL::drawFrame(const TransformUniforms& u, GPUFrame& frame)
{
    m_glThread.sync([&] { m_gl->drawFrame(u, frame); });
}

void GPUCompositorGL::drawShadow(const TransformUniforms& u)
{
    m_glThread.sync([&] { m_gl->drawShadow(u); });
}

void GPUCompositorGL::drawRing(const TransformUniforms& u, const CursorUniforms& cursor)
{
    m_glThread.sync([&] { m_gl->drawRing(u, cursor); });
}

void GPUCompositorGL::drawStraightImage(const TransformUniforms& u, const QImage& image)
{
    m_glThread.sync([&] { m_gl->drawImage(u, image, false); });
}

void GPUCompositorGL::drawPremultipliedImage(const TransformUniforms& u, const QImage& image)
{
    m_glThread.sync([&] { m_gl->drawImage(u, image, true); });
}

bool GPUCompositorGL::convertToYuv(GPUFrame& bgra, PixelBuffer& i420)
{
    bool ok = false;
    m_glThread.sync([&] { ok = m_gl->convertToYuv(bgra, i420); });
    return ok;
}
