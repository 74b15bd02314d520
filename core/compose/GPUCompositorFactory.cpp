/*
 * Chooses the compositor to build for a requested backend. A maker set for tests answers before
 * anything else; otherwise the choice rests on the backend and on whether OpenGL would itself draw
 * on the processor.
 */
#include "compose/GPUCompositor.h"

#include "compose/GPUCompositorCPU.h"
#include "compose/gl/GLRendererProbe.h"
#include "compose/gl/GPUCompositorGL.h"

#include <QDebug>

#include <mutex>

namespace {

GPUCompositor::MakerForTesting& makerForTesting()
{
    static GPUCompositor::MakerForTesting maker;
    return maker;
}

bool gpuPipelineOnProcessor()
{
    // The renderer is asked for on every call, but the log line appears at most once per process.
    static std::once_flag logged;
    const QByteArray renderer = GLRendererProbe::rendererName();
    const bool software = GLRendererProbe::isSoftwareRasteriser(renderer);
    std::call_once(logged, [&] {
        if (software)
            qInfo().noquote() << "[Compositor] OpenGL draws on the processor (" + QString::fromUtf8(renderer)
                    + "): the GPU pipeline uses the processor's compositor";
    });
    return software;
}

} // namespace

void GPUCompositor::setMakerForTesting(MakerForTesting maker)
{
    makerForTesting() = std::move(maker);
}

std::unique_ptr<GPUCompositor> GPUCompositor::create(Backend backend)
{
    if (const MakerForTesting& maker = makerForTesting())
        return maker(backend);
    // Short-circuiting means a Cpu request never probes OpenGL.
    if (backend == Backend::Cpu || (backend == Backend::Gpu && gpuPipelineOnProcessor()))
        return std::make_unique<GPUCompositorCPU>();
    return std::make_unique<GPUCompositorGL>();
}
