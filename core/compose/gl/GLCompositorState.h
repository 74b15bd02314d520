#pragma once

#include "compose/CursorUniforms.h"
#include "compose/TransformUniforms.h"

#include <QHash>
#include <QImage>
#include <QMap>
#include <QRect>
#include <QOpenGLExtraFunctions>
#include <QSize>

#include <memory>
#include <tuple>
#include <vector>

class GPUFrame;
class PixelBuffer;
class QOffscreenSurface;
class QOpenGLContext;

// Every GL object of one GL compositor; lives and is used on that compositor's GL thread only.
class GLCompositorState : protected QOpenGLExtraFunctions
{
public:
    GLCompositorState();
    ~GLCompositorState();

    bool setUp();
    bool isLost() const;
    bool isSoftwareRenderer() const { return m_softwareRenderer; }

    void beginTarget(PixelBuffer& target, const QSize& size, const float clearColor[4]);
    void finishTarget(PixelBuffer& target, const QSize& size);
    // Finishes the drawing straight into the I420 buffer, with no BGRA read-back.
    bool finishTargetToYuv(const QSize& size, PixelBuffer& i420);
    void drawFrame(const TransformUniforms& u, GPUFrame& frame, const QRect& opaque);
    void drawShadow(const TransformUniforms& u, const QRect& covered);
    void drawRing(const TransformUniforms& u, const CursorUniforms& cursor);
    void drawImage(const TransformUniforms& u, const QImage& image, bool premultiplied);
    bool convertToYuv(GPUFrame& bgra, PixelBuffer& i420);

private:
    struct RenderTarget {
        unsigned fbo = 0;
        unsigned texture = 0;
        const PixelBuffer* holds = nullptr; // the buffer whose picture the texture still holds
    };
    // The four targets of the one-pass conversion, a quarter of the width and half the height.
    struct YuvTargets {
        unsigned fbo = 0;
        unsigned textures[4] = {}; // luma of even rows, of odd rows (RGBA), cb, cr (RG)
    };
    struct TexturePool {
        std::vector<unsigned> textures;
        size_t used = 0;
    };
    using TextureKey = std::tuple<unsigned, int, int>;

    bool makeCurrent();
    unsigned buildProgram(const char* vertex, const QByteArray& fragment, const char* name);
    void bindBlocks(unsigned program);
    RenderTarget* renderTarget(const QSize& size);
    YuvTargets* yuvTargets(const QSize& size);
    unsigned newTexture(unsigned internalFormat, int width, int height);
    unsigned pooledTexture(unsigned internalFormat, int width, int height);
    // Rows of area come from data on, stride bytes apart.
    void upload(unsigned texture, const std::uint8_t* data, int stride, int bytesPerTexel,
                const QRect& area, unsigned format);
    unsigned imageTexture(const QImage& image);
    void drawQuad(unsigned program, const TransformUniforms& u);
    // The quad in the bands of the target around inside (top, bottom, left, right).
    void drawAround(const QRect& inside, unsigned program, const TransformUniforms& u);
    // Reads the bound framebuffer's read buffer into rows rowBytes apart.
    bool readRows(unsigned format, int width, int height, int bytesPerTexel, std::uint8_t* out,
                  int rowBytes);
    // Converts the BGRA texture (width x height, both even) into the I420 buffer.
    bool convertTextureToYuv(unsigned texture, const QSize& size, PixelBuffer& i420);

    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
    bool m_ready = false;
    bool m_softwareRenderer = false;
    // [no blur, directional, radial][blended with its corners, opaque inside][taps tested,
    // every tap inside]
    unsigned m_layerPrograms[3][2][2] = {};
    unsigned m_shadowProgram = 0, m_ringProgram = 0;
    unsigned m_imageProgram = 0, m_yuvPackProgram = 0;
    unsigned m_vao = 0, m_quad = 0, m_indices = 0, m_emptyVao = 0;
    unsigned m_transformBlock = 0, m_cursorBlock = 0;
    QMap<std::pair<int, int>, RenderTarget> m_targets;
    QMap<std::pair<int, int>, YuvTargets> m_yuvTargets;
    QMap<TextureKey, TexturePool> m_texturePool;
    QHash<qint64, unsigned> m_imageTextures;
    std::vector<std::uint8_t> m_rowScratch;
    std::vector<std::uint8_t> m_converted; // a YUV layer's picture as BGRA
    RenderTarget* m_current = nullptr;
    QSize m_currentSize;
};
