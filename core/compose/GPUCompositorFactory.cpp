#include "compose/GPUCompositor.h"

#include "compose/GPUCompositorCPU.h"
#include "compose/gl/GPUCompositorGL.h"

std::unique_ptr<GPUCompositor> GPUCompositor::create(Backend backend)
{
    if (backend == Backend::Cpu)
        return std::make_unique<GPUCompositorCPU>();
    return std::make_unique<GPUCompositorGL>();
}
