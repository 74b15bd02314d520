/*
 * Draws the current pixel buffer as one textured quad with optional rounded corners, using raw
 * OpenGL inside Qt Quick's scene graph. prepare() saves the model-view matrix, then render()
 * builds the GL objects on first use, uploads the picture if its serial is new, and draws.
 * releaseResources() drops the GL objects and resets the flags, so a later render() starts from
 * scratch. Building, uploading and drawing need the scene graph's context to be current.
 */
#include "editing/GLRenderNode.h"

#include "capture/PixelBuffer.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

// Positions come already in clip space; the quad coordinates drive the corner mask.
const char* const kVertexShader = R"(
in vec4 pos;
in vec2 uv;
in vec2 quad;
out vec2 vUv;
out vec2 vQuad;
void main()
{
    gl_Position = pos;
    vUv = uv;
    vQuad = quad;
}
)";

// NV12 takes luma from texture0 and chroma from texture1, centres chroma on zero and applies the
// BT.709 matrix; neutral chroma leaves a grey of value y. The corner mask is a signed distance in
// quad units, where each side is 1. With cornerRadius 0.2, r is 0.1: the middle of an edge gives d
// = 0 and alpha 0.5, while the very corner gives d = 0.141 - 0.1 = 0.041, which is outside and
// fades out. fwidth keeps the soft edge about as wide on screen at any scale.
const char* const kFragmentShader = R"(
in vec2 vUv;
in vec2 vQuad;
out vec4 fragColor;
uniform sampler2D texture0;
uniform sampler2D texture1;
uniform int isNV12;
uniform float cornerRadius;
void main()
{
    vec3 rgb;
    if (isNV12 == 1) {
        float y = texture(texture0, vUv).r;
        vec2 c = texture(texture1, vUv).rg - vec2(0.5);
        rgb = clamp(vec3(y + 1.5748 * c.y, y - 0.1873 * c.x - 0.4681 * c.y, y + 1.8556 * c.x), 0.0, 1.0);
    } else {
        rgb = texture(texture0, vUv).bgr;
    }
    float alpha = 1.0;
    if (cornerRadius > 0.001) {
        vec2 p = vQuad - vec2(0.5);
        vec2 b = vec2(0.5);
        float r = cornerRadius * 0.5;
        vec2 q = abs(p) - b + vec2(r);
        float d = min(max(q.x, q.y), 0.0) + length(max(q, vec2(0.0))) - r;
        float aa = fwidth(d) * 1.5;
        alpha = 1.0 - smoothstep(-aa, aa, d);
    }
    fragColor = vec4(rgb, alpha);
}
)";

} // namespace

struct GLNodeResources {
    QOpenGLShaderProgram program;
    QOpenGLVertexArrayObject vao;
    GLuint vertexBuffer = 0;
    GLuint textures[2] = {0, 0};
    // Remembers the layout of the last upload, so a redraw without a new upload still takes the
    // right shader branch.
    bool isNV12 = false;
};

GLRenderNode::GLRenderNode(QQuickItem* item)
    : PixelBufferRenderNode(item)
{
}

GLRenderNode::~GLRenderNode()
{
    releaseResources();
}

QSGRenderNode::StateFlags GLRenderNode::changedStates() const
{
    // Tells the scene graph which states render() alters, so that it sets them up again for its
    // own drawing. Extend this list when render() touches another such state; scissor is absent
    // because render() leaves it alone.
    return DepthState | StencilState | BlendState | CullState | ViewportState;
}

// On failure m_resources is left null and render() does not set m_initialized, so the next render
// tries again.
bool GLRenderNode::initResources()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    QQuickWindow* window = m_window;
    if (!context || !window || window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
        qWarning() << "GLRenderNode: 场景图后端不是 OpenGL";
        return false;
    }
    // The shaders and the one- and two-channel texture formats rely on desktop GL 3, so 2.1 and
    // OpenGL ES are refused here.
    if (context->format().majorVersion() < 3 || context->isOpenGLES()) {
        qWarning() << "GLRenderNode: 需要桌面 OpenGL 3.0 以上";
        return false;
    }
    m_resources = std::make_unique<GLNodeResources>();
    // The shader sources carry no version line of their own, and it must come first. A core
    // profile context gets a core version, others get GLSL 1.30, which already knows in, out and
    // texture().
    const QByteArray header = context->format().profile() == QSurfaceFormat::CoreProfile ? "#version 330 core\n"
                                                                                          : "#version 130\n";
    QOpenGLShaderProgram& program = m_resources->program;
    if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, header + kVertexShader)
        || !program.addShaderFromSourceCode(QOpenGLShader::Fragment, header + kFragmentShader)) {
        qWarning().noquote() << "GLRenderNode: 着色器编译失败:" << program.log();
        m_resources.reset();
        return false;
    }
    // Locations take effect only at link time, so these calls must precede link(). The numbers
    // match the attribute indices used in render().
    program.bindAttributeLocation("pos", 0);
    program.bindAttributeLocation("uv", 1);
    program.bindAttributeLocation("quad", 2);
    if (!program.link()) {
        qWarning().noquote() << "GLRenderNode: 着色器链接失败:" << program.log();
        m_resources.reset();
        return false;
    }
    m_resources->vao.create();
    QOpenGLExtraFunctions* f = context->extraFunctions();
    f->glGenBuffers(1, &m_resources->vertexBuffer);
    f->glGenTextures(2, m_resources->textures);
    for (GLuint texture : m_resources->textures) {
        f->glBindTexture(GL_TEXTURE_2D, texture);
        // The default minifying filter expects mipmaps. None are uploaded, so without this the
        // texture would be incomplete and not sample properly.
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    f->glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

bool GLRenderNode::uploadTextures()
{
    QOpenGLExtraFunctions* f = QOpenGLContext::currentContext()->extraFunctions();
    const PixelBuffer& buffer = *m_pixelBuffer;
    const auto upload = [&](int plane, GLuint texture, GLint internalFormat, GLenum format, int width, int height) {
        f->glBindTexture(GL_TEXTURE_2D, texture);
        f->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // GL counts row length in pixels, not bytes: a stride of 7680 at 4 bytes per pixel gives
        // 1920, so a picture 1918 wide skips two padding pixels per row. Alignment 1 stops GL from
        // rounding rows up, such as 1918 one-byte pixels to 1920.
        f->glPixelStorei(GL_UNPACK_ROW_LENGTH, buffer.planeStride(plane) / buffer.planeBytesPerPixel(plane));
        f->glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE,
                        buffer.planeData(plane));
    };
    switch (buffer.format()) {
    case PixelBuffer::Format::BGRA8:
        // Uploaded as RGBA bytes; the shader swaps blue and red.
        upload(0, m_resources->textures[0], GL_RGBA8, GL_RGBA, buffer.width(), buffer.height());
        m_resources->isNV12 = false;
        break;
    case PixelBuffer::Format::NV12VideoRange:
    case PixelBuffer::Format::NV12FullRange:
        upload(0, m_resources->textures[0], GL_R8, GL_RED, buffer.width(), buffer.height());
        // Chroma is interleaved pairs at half the size both ways: 960x540 for a 1920x1080 picture.
        upload(1, m_resources->textures[1], GL_RG8, GL_RG, buffer.width() / 2, buffer.height() / 2);
        m_resources->isNV12 = true;
        break;
    case PixelBuffer::Format::I420:
        qWarning() << "GLRenderNode: 不支持的像素格式 I420";
        return false;
    }
    // Back to the GL defaults, because other uploads in this shared context would otherwise read
    // their rows with this picture's length.
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void GLRenderNode::prepare()
{
    // The model-view matrix is only good here, before the render pass.
    m_modelView = *matrix();
}

void GLRenderNode::render(const RenderState* state)
{
    if (!m_pixelBuffer || !m_window)
        return;
    if (!m_initialized) {
        if (!initResources())
            return;
        m_initialized = true;
    }
    // A render with no new picture (the scene redrawn for another reason) draws the textures
    // as they are.
    if (m_uploadedSerial != m_pictureSerial || m_pictureSerial == 0) {
        if (!uploadTextures())
            return;
        // Recorded only after a successful upload, so a failed one is tried again on the next
        // render.
        m_uploadedSerial = m_pictureSerial;
    }
    QOpenGLExtraFunctions* f = QOpenGLContext::currentContext()->extraFunctions();

    // Corners mapped to clip space by the scene graph's own matrices, which also know whether
    // the pass draws into a window or into the item's layer.
    const QMatrix4x4 toClip = *state->projectionMatrix() * m_modelView;
    const QRectF r = drawRect();
    const QRectF s = m_sourceRect;
    // Corners, uvs and quads share one order, top left, top right, bottom left, bottom right,
    // which a triangle strip turns into two triangles covering the rectangle. Reorder all three
    // together.
    const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
    const QPointF uvs[4] = {s.topLeft(), s.topRight(), s.bottomLeft(), s.bottomRight()};
    const float quads[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    float vertices[4 * 8];
    for (int i = 0; i < 4; ++i) {
        const QVector4D p = toClip * QVector4D(float(corners[i].x()), float(corners[i].y()), 0, 1);
        float* v = vertices + i * 8;
        v[0] = p.x();
        v[1] = p.y();
        v[2] = p.z();
        v[3] = p.w();
        v[4] = float(uvs[i].x());
        v[5] = float(uvs[i].y());
        v[6] = quads[i][0];
        v[7] = quads[i][1];
    }

    // Must be bound before the attribute calls, which are stored in it. The binder releases it
    // when render() returns.
    QOpenGLVertexArrayObject::Binder vaoBinder(&m_resources->vao);
    f->glBindBuffer(GL_ARRAY_BUFFER, m_resources->vertexBuffer);
    f->glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STREAM_DRAW);
    f->glEnableVertexAttribArray(0);
    f->glEnableVertexAttribArray(1);
    f->glEnableVertexAttribArray(2);
    // Each vertex is 8 floats, or 32 bytes: position at byte 0, texture coordinates at 16, quad
    // coordinates at 24.
    f->glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    f->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
    f->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));

    QOpenGLShaderProgram& program = m_resources->program;
    program.bind();
    program.setUniformValue("texture0", 0);
    program.setUniformValue("texture1", 1);
    program.setUniformValue("isNV12", m_resources->isNV12 ? 1 : 0);
    program.setUniformValue("cornerRadius", m_cornerRadius);
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, m_resources->textures[0]);
    f->glActiveTexture(GL_TEXTURE1);
    f->glBindTexture(GL_TEXTURE_2D, m_resources->textures[1]);

    // The pass draws into the item's own layer, whose size is the item's; the viewport left
    // by the scene graph may be another target's.
    const qreal dpr = m_devicePixelRatio;
    // The size is rounded before scaling and again after: a width of 100.4 at ratio 1.5 gives 100,
    // then 150, where scaling first would give 151.
    f->glViewport(0, 0, qRound(qRound(m_itemSize.width()) * dpr), qRound(qRound(m_itemSize.height()) * dpr));
    f->glDisable(GL_DEPTH_TEST);
    f->glDepthMask(GL_FALSE);
    f->glDisable(GL_STENCIL_TEST);
    f->glDisable(GL_CULL_FACE);
    f->glEnable(GL_BLEND);
    // The shader's colour is not premultiplied, so blending multiplies it by alpha. Alpha itself
    // uses GL_ONE: 0.5 over an empty layer stays 0.5 instead of becoming 0.25, leaving the
    // premultiplied result the scene graph expects.
    f->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // Unit 1 is cleared first so that unit 0 ends up as the active one.
    f->glBindTexture(GL_TEXTURE_2D, 0);
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    program.release();
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GLRenderNode::releaseResources()
{
    if (m_resources) {
        // GL objects go only with their context current; otherwise they go with the context.
        if (QOpenGLContext* context = QOpenGLContext::currentContext()) {
            QOpenGLExtraFunctions* f = context->extraFunctions();
            f->glDeleteBuffers(1, &m_resources->vertexBuffer);
            f->glDeleteTextures(2, m_resources->textures);
            m_resources->vao.destroy();
        }
        m_resources.reset();
    }
    // A second call finds nothing to delete. The serial must be cleared too, or render() would
    // take the same picture as already uploaded and draw new, empty textures.
    m_initialized = false;
    m_uploadedSerial = 0;
}
