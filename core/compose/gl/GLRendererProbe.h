#pragma once

#include <QByteArray>

// What OpenGL this process would draw with, asked once.
namespace GLRendererProbe {

// GL_RENDERER of a 3.3 core context, made once per process; empty when none can be made
// (no GUI application, no driver).
QByteArray rendererName();

// Mesa's rasterisers on the processor.
bool isSoftwareRasteriser(const QByteArray& renderer);

} // namespace GLRendererProbe
