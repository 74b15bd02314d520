/*
 * Composes frames, shadows, cursor rings and images on an offscreen OpenGL context and delivers
 * the picture as BGRA or I420 bytes. After setUp() has succeeded, beginTarget() picks and clears a
 * render target, the draw calls blend into it in call order, and finishTarget() or
 * finishTargetToYuv() closes it. The open target is m_current; while it is null, drawFrame(),
 * drawShadow(), drawRing() and drawImage() do nothing. convertToYuv() converts a picture composed
 * earlier. Render targets and pooled textures are cached by size and reused from one composition
 * to the next, until the destructor frees them.
 */
#include "compose/gl/GLCompositorState.h"

#include "capture/PixelBuffer.h"
#include "compose/GPUFrame.h"
#include "compose/CpuShading.h"
#include "compose/UniformBuilder.h"
#include "compose/gl/GLRendererProbe.h"
#include "compose/gl/GLShaderSource.h"

#include <QDebug>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <cstring>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace {
// Uniform buffers meet the programs at these two binding points: bindBlocks() ties each program to
// them and setUp() attaches the buffers once, so a draw just rewrites the buffer contents.
constexpr unsigned kTransformBinding = 1;
constexpr unsigned kCursorBinding = 2;
// Image textures kept for cursor sprites and captions.
constexpr int kMaxImageTextures = 32;
// BGRA pictures live in textures made unsized with BGRA data: Mesa then stores them as BGRA, so
// uploads and read-backs are plain copies instead of per-texel swizzles.
constexpr GLenum kBgraTexture = GL_RGBA;

// The padding brings texCoord to offset 16 and the vertex to 32 bytes; the attribute pointers in
// setUp() use that stride and offset and skip it.
struct QuadVertex {
    float position[3];
    float padding;
    float texCoord[2];
    float padding2[2];
};
static_assert(sizeof(QuadVertex) == 32);

// Quad with v = 0 at the top: texture row 0 is the picture's top row.
// "#define BLUR_TAPS TAP(tau, weight) ..." for the layer program with that blur, numbers as the
// CPU twin has them (nine digits give a float back exactly).
QByteArray blurTaps(int blur)
{
    QByteArray taps = "#define BLUR_TAPS";
    const int count = blur == 1 ? CpuShading::kDirectionalTaps : CpuShading::kRadialTaps;
    const int falloff = blur == 1 ? CpuShading::kDirectionalFalloff : CpuShading::kRadialFalloff;
    // With blur 0 the loop does not run, so the macro is still defined, but empty.
    for (int k = 0; blur && k < count; ++k) {
        taps += " TAP(" + QByteArray::number(CpuShading::blurTapPosition(count, k), 'g', 9) + ", "
            + QByteArray::number(CpuShading::blurTapWeight(count, falloff, k), 'g', 9) + ")";
    }
    return taps + "\n";
}

constexpr QuadVertex kQuad[4] = {
    {{-1, -1, 0}, 0, {0, 1}, {0, 0}},
    {{-1, 1, 0}, 0, {0, 0}, {0, 0}},
    {{1, 1, 0}, 0, {1, 0}, {0, 0}},
    {{1, -1, 0}, 0, {1, 1}, {0, 0}},
};
constexpr GLushort kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
}

GLCompositorState::GLCompositorState() = default;

GLCompositorState::~GLCompositorState()
{
    // GL names can be deleted only while their context is current. If it cannot be made current,
    // they are left to go with the context itself.
    if (m_context && makeCurrent()) {
        for (const auto& byBlur : m_layerPrograms)
            for (const auto& byOpacity : byBlur)
                for (unsigned program : byOpacity)
                    glDeleteProgram(program);
        for (unsigned program : {m_shadowProgram,
                                 m_ringProgram, m_imageProgram, m_yuvPackProgram}) {
            if (program)
                glDeleteProgram(program);
        }
        GLuint buffers[] = {m_quad, m_indices, m_transformBlock, m_cursorBlock};
        glDeleteBuffers(4, buffers);
        GLuint vaos[] = {m_vao, m_emptyVao};
        glDeleteVertexArrays(2, vaos);
        for (const RenderTarget& t : std::as_const(m_targets)) {
            glDeleteFramebuffers(1, &t.fbo);
            glDeleteTextures(1, &t.texture);
        }
        for (const YuvTargets& t : std::as_const(m_yuvTargets)) {
            glDeleteFramebuffers(1, &t.fbo);
            glDeleteTextures(4, t.textures);
        }
        for (const TexturePool& pool : std::as_const(m_texturePool))
            glDeleteTextures(GLsizei(pool.textures.size()), pool.textures.data());
        for (unsigned texture : std::as_const(m_imageTextures))
            glDeleteTextures(1, &texture);
        m_context->doneCurrent();
    }
    m_context.reset();
    m_surface.reset();
}

bool GLCompositorState::makeCurrent()
{
    return m_context && m_context->makeCurrent(m_surface.get());
}

bool GLCompositorState::isLost() const
{
    // Before setUp() has succeeded there is nothing to lose, so a failed set-up reports false
    // here.
    return m_ready && (!m_context || !m_context->isValid());
}

bool GLCompositorState::setUp()
{
    // Qt creates OpenGL contexts through the platform plugin that QGuiApplication loads. Under a
    // plain QCoreApplication, or with no application object at all, the cast gives null and set-up
    // ends here.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        qWarning() << "[GL] no GUI application: OpenGL is not available";
        return false;
    }
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    // Layers cover each other in the order they are drawn, so neither a depth nor a stencil buffer
    // is needed.
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    m_surface = std::make_unique<QOffscreenSurface>();
    m_surface->setFormat(format);
    m_surface->create();
    if (!m_surface->isValid()) {
        qWarning() << "[GL] Failed to create offscreen surface";
        return false;
    }
    m_context = std::make_unique<QOpenGLContext>();
    m_context->setFormat(format);
    if (!m_context->create() || !makeCurrent()) {
        qWarning() << "[GL] Failed to create OpenGL context";
        return false;
    }
    const QSurfaceFormat got = m_context->format();
    // Creation can succeed with another version than the one requested. The pairs compare the
    // major number first, so 4.1 passes and 3.2 does not.
    if (got.version() < qMakePair(3, 3)) {
        qWarning() << "[GL] OpenGL 3.3 is needed, got" << got.majorVersion() << got.minorVersion();
        return false;
    }
    initializeOpenGLFunctions();
    const QByteArray renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    m_softwareRenderer = GLRendererProbe::isSoftwareRasteriser(renderer);

    // Builds the 3 x 2 x 2 = 12 layer variants up front, indexed by blur kind, opaque and taps
    // inside, the order in which drawFrame() looks them up. A #version directive has to lead a
    // shader, so the defines go between it and the shared body.
    for (int blur = 0; blur < 3; ++blur) {
        for (int opaque = 0; opaque < 2; ++opaque) {
            for (int inside = 0; inside < 2; ++inside) {
                const QByteArray source = QByteArray("#version 330 core\n#define LAYER_BLUR ")
                    + QByteArray::number(blur) + "\n#define LAYER_OPAQUE " + QByteArray::number(opaque)
                    + "\n#define LAYER_TAPS_INSIDE " + QByteArray::number(inside) + "\n"
                    + blurTaps(blur) + GLShaderSource::kLayerFragment;
                unsigned& program = m_layerPrograms[blur][opaque][inside];
                program = buildProgram(GLShaderSource::kVertex, source, "layer");
                if (!program)
                    return false;
            }
        }
    }
    m_shadowProgram = buildProgram(GLShaderSource::kVertex, GLShaderSource::kShadowFragment, "shadow");
    m_ringProgram = buildProgram(GLShaderSource::kVertex, GLShaderSource::kRingFragment, "cursor");
    m_imageProgram = buildProgram(GLShaderSource::kVertex, GLShaderSource::kImageFragment, "image");
    m_yuvPackProgram = buildProgram(GLShaderSource::kFullscreenVertex, GLShaderSource::kYuvPackFragment, "yuv");
    if (!m_shadowProgram || !m_ringProgram || !m_imageProgram || !m_yuvPackProgram)
        return false;

    glGenVertexArrays(1, &m_vao);
    // A core profile refuses to draw without a vertex array, even when no attribute is read; this
    // empty one serves the full-screen pass in convertTextureToYuv().
    glGenVertexArrays(1, &m_emptyVao);
    glBindVertexArray(m_vao);
    glGenBuffers(1, &m_quad);
    glBindBuffer(GL_ARRAY_BUFFER, m_quad);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<void*>(offsetof(QuadVertex, texCoord)));
    glGenBuffers(1, &m_indices);
    // The vertex array stores the index buffer binding, so this must happen while m_vao is bound;
    // drawQuad() then gets the indices by binding m_vao alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kQuadIndices), kQuadIndices, GL_STATIC_DRAW);
    glBindVertexArray(0);

    glGenBuffers(1, &m_transformBlock);
    glBindBuffer(GL_UNIFORM_BUFFER, m_transformBlock);
    // Only storage is allocated here; drawQuad() fills it. The struct is copied byte for byte, so
    // its layout must match the block in the shaders.
    glBufferData(GL_UNIFORM_BUFFER, sizeof(TransformUniforms), nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, kTransformBinding, m_transformBlock);
    glGenBuffers(1, &m_cursorBlock);
    glBindBuffer(GL_UNIFORM_BUFFER, m_cursorBlock);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(CursorUniforms), nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, kCursorBinding, m_cursorBlock);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    // The default alignment of 4 would pad rows of two-byte texels: 479 of them are 958 bytes and
    // would take up 960. Both settings stay at 1 from here on.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Set last, so that after an earlier return beginTarget() and convertToYuv() still refuse to
    // work.
    m_ready = true;
    qDebug() << "[GL] compositor on" << renderer;
    return true;
}

unsigned GLCompositorState::buildProgram(const char* vertex, const QByteArray& fragment, const char* name)
{
    auto compile = [this, name](GLenum type, const char* source) -> GLuint {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
            qWarning() << "[GL] Failed to compile shaders:" << name << log;
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment.constData());
    // Deleting shader 0 is ignored by GL, so it does not matter which of the two failed.
    if (!vs || !fs) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        qWarning() << "[GL] Failed to create" << name << "pipeline" << log;
        glDeleteProgram(program);
        return 0;
    }
    bindBlocks(program);
    return program;
}

void GLCompositorState::bindBlocks(unsigned program)
{
    // GLSL 3.30 has no binding qualifier, so blocks and samplers get their numbers from here,
    // after linking. One that a program does not use is reported as missing and skipped, which
    // lets a single routine serve every program.
    const GLuint transform = glGetUniformBlockIndex(program, "TransformUniforms");
    if (transform != GL_INVALID_INDEX)
        glUniformBlockBinding(program, transform, kTransformBinding);
    const GLuint cursor = glGetUniformBlockIndex(program, "CursorUniforms");
    if (cursor != GL_INVALID_INDEX)
        glUniformBlockBinding(program, cursor, kCursorBinding);
    glUseProgram(program);
    const char* samplers[] = {"tex0", "tex1", "tex2", "source"};
    const int units[] = {0, 1, 2, 0};
    for (int i = 0; i < 4; ++i) {
        const GLint location = glGetUniformLocation(program, samplers[i]);
        if (location >= 0)
            glUniform1i(location, units[i]);
    }
    glUseProgram(0);
}

unsigned GLCompositorState::newTexture(unsigned internalFormat, int width, int height)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Plain 3.3: glTexStorage2D needs 4.2 or an extension.
    const GLenum format = internalFormat == GL_R8 ? GL_RED
        : internalFormat == GL_RG8                ? GL_RG
        : internalFormat == kBgraTexture          ? GL_BGRA
                                                  : GL_RGBA;
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), width, height, 0, format, GL_UNSIGNED_BYTE,
                 nullptr);
    return texture;
}

// Hands out the textures of one size in turn. The second request for the same size within a
// composition gets a second texture, so it does not overwrite what an earlier draw reads; once
// beginTarget() has set used back to 0, the next request gets the first one again. The old texels
// are still in it, so the caller has to upload what it will sample.
unsigned GLCompositorState::pooledTexture(unsigned internalFormat, int width, int height)
{
    TexturePool& pool = m_texturePool[TextureKey(internalFormat, width, height)];
    if (pool.used == pool.textures.size())
        pool.textures.push_back(newTexture(internalFormat, width, height));
    return pool.textures[pool.used++];
}

// The stride is in bytes and becomes a row length in texels, so it must be a multiple of
// bytesPerTexel: 7696 bytes at 4 are 1924 texels, of which area.width() are read. The data pointer
// stands at the first texel of the area, not of the whole picture.
void GLCompositorState::upload(unsigned texture, const std::uint8_t* data, int stride,
                               int bytesPerTexel, const QRect& area, unsigned format)
{
    // Straight from the caller's memory: a software rasteriser copies it either way, and a pixel
    // buffer object would only add a second copy.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / bytesPerTexel);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, area.x(), area.y(), area.width(), area.height(), format,
                    GL_UNSIGNED_BYTE, data);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

GLCompositorState::RenderTarget* GLCompositorState::renderTarget(const QSize& size)
{
    const auto key = std::make_pair(size.width(), size.height());
    auto it = m_targets.find(key);
    if (it != m_targets.end())
        return &it.value();
    RenderTarget target;
    target.texture = newTexture(kBgraTexture, size.width(), size.height());
    glGenFramebuffers(1, &target.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    // A target that is not complete is deleted and not stored, so the next call for this size
    // tries again.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        qWarning() << "[GL] Failed to create output texture" << size;
        glDeleteFramebuffers(1, &target.fbo);
        glDeleteTextures(1, &target.texture);
        return nullptr;
    }
    return &m_targets.insert(key, target).value();
}

void GLCompositorState::beginTarget(PixelBuffer& buffer, const QSize& size, const float clearColor[4])
{
    // Cleared first, so that when a step below fails, the draw and finish calls that follow do
    // nothing instead of writing to the previous target.
    m_current = nullptr;
    if (!m_ready || !makeCurrent())
        return;
    for (TexturePool& pool : m_texturePool)
        pool.used = 0;
    RenderTarget* target = renderTarget(size);
    if (!target)
        return;
    Q_UNUSED(buffer);
    // The texture is about to be overwritten; a link left here would let convertToYuv() take the
    // new content for the old buffer's picture.
    target->holds = nullptr;
    m_current = target;
    m_currentSize = size;
    glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);
    glViewport(0, 0, size.width(), size.height());
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
}

void GLCompositorState::finishTarget(PixelBuffer& buffer, const QSize& size)
{
    if (!m_current)
        return;
    glDisable(GL_BLEND);
    // Reads from the framebuffer that beginTarget() bound. The link is set only after a successful
    // read-back, when texture and buffer hold the same picture, and spares convertToYuv() an
    // upload.
    if (readRows(GL_BGRA, size.width(), size.height(), 4, buffer.planeData(0), buffer.planeStride(0)))
        m_current->holds = &buffer;
    m_current = nullptr;
}

bool GLCompositorState::finishTargetToYuv(const QSize& size, PixelBuffer& i420)
{
    if (!m_current)
        return false;
    // The composition is closed before the conversion, so it has ended even when the conversion
    // fails.
    RenderTarget* target = m_current;
    m_current = nullptr;
    glDisable(GL_BLEND);
    // The texture holds the picture, but no buffer does.
    target->holds = nullptr;
    return convertTextureToYuv(target->texture, size, i420);
}

// Draws the unit quad with whatever target, blending, scissor and textures the caller has set. The
// uniform block is rewritten whole each time; GL keeps commands in order, so draws issued before
// still see their own values.
void GLCompositorState::drawQuad(unsigned program, const TransformUniforms& u)
{
    glBindBuffer(GL_UNIFORM_BUFFER, m_transformBlock);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(TransformUniforms), &u);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glUseProgram(program);
    glBindVertexArray(m_vao);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    glBindVertexArray(0);
}

void GLCompositorState::drawFrame(const TransformUniforms& u, GPUFrame& frame, const QRect& opaque)
{
    if (!m_current)
        return;
    PixelBuffer& buffer = *frame.pixelBuffer;
    // The value selects the program and matches LAYER_BLUR. Directional blur wins when both
    // amounts exceed the threshold: 0.5 and 0.5 give 1, not 2.
    const int blur = u.motionBlurAmount > 0.001f ? 1 : u.blurAmount > 0.001f ? 2 : 0;
    const GLuint texture = pooledTexture(kBgraTexture, buffer.width(), buffer.height());
    if (buffer.format() == PixelBuffer::Format::BGRA8) {
        upload(texture, buffer.planeData(0), buffer.planeStride(0), 4,
               QRect(0, 0, buffer.width(), buffer.height()), GL_BGRA);
    } else {
        // Converted on the processor with the CPU twin's own code: the texels are the same, and
        // the rows convert in parallel for less than a conversion pass costs a software rasteriser.
        // Only the texels the layer can sample are converted and uploaded.
        const int stride = buffer.width() * 4;
        // Grown only: the screen and the camera take turns, and growing back zero-fills.
        const std::size_t bytes = std::size_t(stride) * std::size_t(buffer.height());
        if (m_converted.size() < bytes)
            m_converted.resize(bytes);
        const QRect area = UniformBuilder::sampledTexels(u, buffer.size());
        CpuShading::yuvToBgra(CpuShading::sourceOf(frame), m_converted.data(), stride, area);
        // With an empty area there is nothing to upload, but the quad is still drawn. Otherwise
        // the pointer moves to the area's first texel, as upload() expects; the texture outside
        // the area keeps old texels that the layer does not sample.
        if (!area.isEmpty())
            upload(texture, m_converted.data() + std::ptrdiff_t(area.top()) * stride + area.left() * 4,
                   stride, 4, area, GL_BGRA);
    }
    // Colour is weighted by its alpha, alpha itself by one: a half-transparent layer over an
    // opaque canvas gives 0.5 + 1 x 0.5 = 1. With the colour's weights it would drop to 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    const auto& programs = m_layerPrograms[blur];
    const int inside = blur && UniformBuilder::blurTapsInside(u) ? 1 : 0;
    if (opaque.isEmpty()) {
        drawQuad(programs[0][inside], u);
        return;
    }
    // Inside, the fragments are opaque and clear of the corners: written without blending or
    // the corner mask, which is what blending them gives; the rasteriser can also drop what
    // lay under whole tiles there.
    glDisable(GL_BLEND);
    // The scissor cuts the same quad into parts without moving it, so texture coordinates agree
    // along the seams.
    glEnable(GL_SCISSOR_TEST);
    glScissor(opaque.x(), opaque.y(), opaque.width(), opaque.height());
    drawQuad(programs[1][inside], u);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    drawAround(opaque, programs[0][inside], u);
}

void GLCompositorState::drawAround(const QRect& inside, unsigned program, const TransformUniforms& u)
{
    // Window row 0 is the top of the canvas.
    const int W = m_currentSize.width();
    const int H = m_currentSize.height();
    // The upper and lower bands take the full width, the side bands just the height between them,
    // so no pixel is blended twice. QRect's right() and bottom() are the last column and row
    // inside: for 800 x 600 at (100, 50) on 1920 x 1080 they are 899 and 649, so the right band
    // starts at 900 and is 1020 wide, and the lower one starts at 650 and is 430 high.
    const QRect bands[] = {QRect(0, 0, W, inside.top()),
                           QRect(0, inside.bottom() + 1, W, H - inside.bottom() - 1),
                           QRect(0, inside.top(), inside.left(), inside.height()),
                           QRect(inside.right() + 1, inside.top(), W - inside.right() - 1, inside.height())};
    glEnable(GL_SCISSOR_TEST);
    for (const QRect& band : bands) {
        if (band.isEmpty())
            continue;
        glScissor(band.x(), band.y(), band.width(), band.height());
        drawQuad(program, u);
    }
    glDisable(GL_SCISSOR_TEST);
}

// Inside covered no shadow is drawn, so the caller may pass only a rectangle that something opaque
// will hide; an empty one draws the shadow in full.
void GLCompositorState::drawShadow(const TransformUniforms& u, const QRect& covered)
{
    if (!m_current)
        return;
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (covered.isEmpty())
        drawQuad(m_shadowProgram, u);
    else
        drawAround(covered, m_shadowProgram, u);
}

void GLCompositorState::drawRing(const TransformUniforms& u, const CursorUniforms& cursor)
{
    if (!m_current)
        return;
    glBindBuffer(GL_UNIFORM_BUFFER, m_cursorBlock);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(CursorUniforms), &cursor);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    drawQuad(m_ringProgram, u);
}

unsigned GLCompositorState::imageTexture(const QImage& image)
{
    // QImage changes its cache key when the pixels are modified, so an edited image is uploaded
    // anew, while unmodified copies share one texture.
    auto it = m_imageTextures.constFind(image.cacheKey());
    if (it != m_imageTextures.constEnd())
        return it.value();
    // The cache is emptied as a whole: the 33rd distinct image deletes the 32 before it, and those
    // are uploaded again when next drawn.
    if (m_imageTextures.size() >= kMaxImageTextures) {
        for (unsigned texture : std::as_const(m_imageTextures))
            glDeleteTextures(1, &texture);
        m_imageTextures.clear();
    }
    const GLuint texture = newTexture(kBgraTexture, image.width(), image.height());
    upload(texture, image.constBits(), int(image.bytesPerLine()), 4,
           QRect(0, 0, image.width(), image.height()), GL_BGRA);
    m_imageTextures.insert(image.cacheKey(), texture);
    return texture;
}

void GLCompositorState::drawImage(const TransformUniforms& u, const QImage& image, bool premultiplied)
{
    if (!m_current)
        return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, imageTexture(image));
    // Premultiplied colours must not be weighted by alpha again: half-transparent white, stored as
    // 0.5, gives 0.5 over black this way but 0.25 with the straight factors.
    if (premultiplied)
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    drawQuad(m_imageProgram, u);
}

GLCompositorState::YuvTargets* GLCompositorState::yuvTargets(const QSize& size)
{
    const auto key = std::make_pair(size.width(), size.height());
    auto it = m_yuvTargets.find(key);
    if (it != m_yuvTargets.end())
        return &it.value();
    // A width that is not a multiple of 4 rounds up: the extra column lands in the rows' padding.
    const int w = (size.width() + 3) / 4;
    // One texel packs four lumas or two chroma values, and one target row stands for two picture
    // rows. For 1920 x 1080 the targets are 480 x 540: two RGBA ones hold the even and odd luma
    // rows of 1920 bytes, two RG ones hold cb and cr rows of 960.
    const int h = size.height() / 2;
    YuvTargets t;
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    GLenum drawBuffers[4];
    for (int i = 0; i < 4; ++i) {
        t.textures[i] = newTexture(i < 2 ? GL_RGBA8 : GL_RG8, w, h);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, t.textures[i], 0);
        drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
    }
    glDrawBuffers(4, drawBuffers);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    it = m_yuvTargets.insert(key, t);
    if (!ok) {
        qWarning() << "[GL] Failed to create YUV targets" << size;
        return nullptr;
    }
    return &it.value();
}

bool GLCompositorState::readRows(unsigned format, int width, int height, int bytesPerTexel,
                                 std::uint8_t* out, int rowBytes)
{
    // Errors left by earlier calls are cleared, so that the check at the end speaks for this read
    // alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The pack row length counts whole texels, so rows can be spaced by GL itself only when
    // rowBytes divides evenly. Otherwise they are read tightly into the scratch buffer and copied
    // one by one. In both cases rowBytes must be at least the width of a row in bytes.
    if (rowBytes % bytesPerTexel == 0) {
        // Into the buffer directly: glReadPixels to client memory returns once the pixels are
        // there, with no fence and no copy out of a pixel buffer object.
        glPixelStorei(GL_PACK_ROW_LENGTH, rowBytes / bytesPerTexel);
        glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, out);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    } else {
        const int packed = width * bytesPerTexel;
        if (m_rowScratch.size() < std::size_t(packed) * std::size_t(height))
            m_rowScratch.resize(std::size_t(packed) * std::size_t(height));
        glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, m_rowScratch.data());
        for (int y = 0; y < height; ++y)
            std::memcpy(out + std::ptrdiff_t(y) * rowBytes, m_rowScratch.data() + std::ptrdiff_t(y) * packed,
                        std::size_t(packed));
    }
    const bool ok = glGetError() == GL_NO_ERROR;
    if (!ok)
        qWarning() << "[GL] read-back failed";
    return ok;
}

bool GLCompositorState::convertToYuv(GPUFrame& frame, PixelBuffer& i420)
{
    if (!m_ready || !makeCurrent())
        return false;
    PixelBuffer& source = *frame.pixelBuffer;
    // The composed picture is usually still in its render target; otherwise upload it.
    GLuint texture = 0;
    // The match is by the buffer's address, so the buffer must still carry the picture that
    // finishTarget() read into it.
    auto target = m_targets.find(std::make_pair(source.width(), source.height()));
    if (target != m_targets.end() && target->holds == &source) {
        texture = target->texture;
    } else {
        for (TexturePool& pool : m_texturePool)
            pool.used = 0;
        texture = pooledTexture(kBgraTexture, source.width(), source.height());
        upload(texture, source.planeData(0), source.planeStride(0), 4,
               QRect(0, 0, source.width(), source.height()), GL_BGRA);
    }
    return convertTextureToYuv(texture, QSize(frame.width, frame.height), i420);
}

bool GLCompositorState::convertTextureToYuv(unsigned texture, const QSize& size, PixelBuffer& i420)
{
    YuvTargets* t = yuvTargets(size);
    if (!t)
        return false;
    const int w = (size.width() + 3) / 4;
    const int h = size.height() / 2;
    const int lumaStride = i420.planeStride(0);
    // The rounded width needs room in the rows: a picture 1918 wide is written as 1920 lumas and
    // 960 chroma values per row. With a shorter stride the end of one row would run into the next.
    if (4 * w > lumaStride || 2 * w > i420.planeStride(1) || 2 * w > i420.planeStride(2)) {
        qWarning() << "[GL] I420 rows too short for the conversion" << size;
        return false;
    }
    // Alpha carries the fourth luma of a texel here, so blending would corrupt the packed values.
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(m_emptyVao);
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
    glViewport(0, 0, w, h);
    glUseProgram(m_yuvPackProgram);
    // Three vertices without attributes make one triangle for the whole viewport, so the pack
    // shader runs once for each packed texel.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    // Even luma rows, then odd ones, each two rows apart; then cb and cr.
    bool ok = true;
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Target row y lands in luma row 2y, and the odd rows below start one stride later to fill 2y
    // + 1. After a failed read the remaining ones are skipped, but the read buffer and framebuffer
    // are still reset.
    ok = ok && readRows(GL_RGBA, w, h, 4, i420.planeData(0), 2 * lumaStride);
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    ok = ok && readRows(GL_RGBA, w, h, 4, i420.planeData(0) + lumaStride, 2 * lumaStride);
    glReadBuffer(GL_COLOR_ATTACHMENT2);
    ok = ok && readRows(GL_RG, w, h, 2, i420.planeData(1), i420.planeStride(1));
    glReadBuffer(GL_COLOR_ATTACHMENT3);
    ok = ok && readRows(GL_RG, w, h, 2, i420.planeData(2), i420.planeStride(2));
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}
