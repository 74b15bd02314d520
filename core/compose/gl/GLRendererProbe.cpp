/*
 * Creates a throwaway OpenGL 3.3 core context on an offscreen surface to read the driver's
 * renderer name, and tests such a name for known software rasterisers.
 */
#include "compose/gl/GLRendererProbe.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <mutex>

namespace GLRendererProbe {

QByteArray rendererName()
{
    // The first outcome is kept for the whole process, failures included: a call made before the
    // QGuiApplication exists fixes the name as empty.
    static std::once_flag once;
    static QByteArray name;
    std::call_once(once, [] {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return;
        QSurfaceFormat format;
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        QOffscreenSurface surface;
        surface.setFormat(format);
        surface.create();
        if (!surface.isValid())
            return;
        QOpenGLContext context;
        context.setFormat(format);
        if (!context.create() || !context.makeCurrent(&surface))
            return;
        // The assignment copies the text, since the driver's pointer need not outlive the context.
        name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
        context.doneCurrent();
    });
    return name;
}

bool isSoftwareRasteriser(const QByteArray& renderer)
{
    return renderer.contains("llvmpipe") || renderer.contains("softpipe") || renderer.contains("swrast");
}

} // namespace GLRendererProbe
