#pragma once

#include "GlDriverPin.h"

#include "compose/GPUCompositor.h"

#include <QSize>

// The export tests compose on the GL compositor, which comes and goes with each export: load
// the driver once up front and keep it, so the leak checker can name its allocations.
inline void keepGlDriverLoaded()
{
    static const bool pinned = [] {
        std::unique_ptr<GPUCompositor> compositor = GPUCompositor::create(GPUCompositor::Backend::OpenGL);
        const bool ok = compositor->initialize(QSize(16, 16));
        if (ok)
            pinLoadedGlDrivers();
        return ok;
    }();
    (void)pinned;
}
