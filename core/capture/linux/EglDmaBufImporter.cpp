/*
 * Reads pictures through the graphics driver without a window system. create opens a display on a
 * device with a DRM node, checks the extensions that the later steps rest on, and makes an OpenGL
 * ES 2 context. modifiers tells which layouts can be asked for; read then wraps the picture's
 * planes in an EGL image, attaches it to a framebuffer as a texture and copies the wanted
 * rectangle out. The context, texture, framebuffer and row buffer live in one Egl object and are
 * reused from read to read. The context is current only inside a call.
 */
#include "capture/linux/EglDmaBufImporter.h"

#include "capture/PixelBuffer.h"
#include "capture/linux/PipeWirePictureCopy.h"
#include "capture/linux/PipeWireVideoFormats.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>

namespace {
// Looks for name as a whole word in a space-separated list. A plain substring search would find
// "EGL_EXT_image_dma_buf_import" inside "EGL_EXT_image_dma_buf_import_modifiers"; here the
// character after that hit is '_', so the search goes on behind it. A null list, as a failed query
// gives, holds nothing.
bool hasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + length, name)) {
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    }
    return false;
}

template<typename T>
T procAddress(const char* name)
{
    return reinterpret_cast<T>(eglGetProcAddress(name));
}

// A display on the first graphics device with a DRM node, without a window system; none where
// there is only a software renderer (which imports no DMA-BUF), found without loading a driver.
EGLDisplay openDisplay()
{
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay = procAddress<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
    auto queryDevices = procAddress<PFNEGLQUERYDEVICESEXTPROC>("eglQueryDevicesEXT");
    auto queryDeviceString = procAddress<PFNEGLQUERYDEVICESTRINGEXTPROC>("eglQueryDeviceStringEXT");
    // Both the extension names and the pointers are checked, because eglGetProcAddress may return
    // a non-null pointer for a function that the implementation does not support.
    if (!hasExtension(client, "EGL_EXT_platform_device") || !hasExtension(client, "EGL_EXT_device_query")
        || !getPlatformDisplay || !queryDevices || !queryDeviceString)
        return EGL_NO_DISPLAY;
    EGLDeviceEXT devices[16];
    EGLint count = 0;
    if (!queryDevices(16, devices, &count))
        return EGL_NO_DISPLAY;
    for (EGLint i = 0; i < count; ++i) {
        // A device counts only if it has the DRM extension and also names its device file. The
        // first that does is taken, even if getPlatformDisplay then gives no display for it.
        if (!hasExtension(queryDeviceString(devices[i], EGL_EXTENSIONS), "EGL_EXT_device_drm")
            || !queryDeviceString(devices[i], EGL_DRM_DEVICE_FILE_EXT))
            continue;
        return getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
    }
    return EGL_NO_DISPLAY;
}
}

// What create builds up and read uses. An early return from create destroys it half filled, so the
// destructor has to cope with any stage.
struct EglDmaBufImporter::Egl
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    // True when the display takes a modifier for each plane; queryModifiers is then known to be
    // non-null, which modifiers relies on.
    bool explicitModifiers = false;
    PFNEGLCREATEIMAGEKHRPROC createImage = nullptr;
    PFNEGLDESTROYIMAGEKHRPROC destroyImage = nullptr;
    PFNEGLQUERYDMABUFMODIFIERSEXTPROC queryModifiers = nullptr;
    PFNGLEGLIMAGETARGETTEXTURE2DOESPROC imageTargetTexture = nullptr;
    GLuint texture = 0;
    GLuint framebuffer = 0;
    // Holds tightly packed rows when the target's rows are padded; kept between reads to spare an
    // allocation for each picture.
    std::vector<std::uint8_t> rows;

    ~Egl()
    {
        if (context == EGL_NO_CONTEXT)
            return;
        // Texture and framebuffer belong to the context, so it has to be current while they are
        // deleted. Both are 0 until the first read, and deleting the name 0 does nothing.
        if (texture || framebuffer) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
            glDeleteFramebuffers(1, &framebuffer);
            glDeleteTextures(1, &texture);
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroyContext(display, context);
        // The display is not terminated: EGL hands every user of the same device the same one.
    }
};

// Each check needs the one before: the display's extensions can be queried only after
// eglInitialize, and OpenGL ES's own only with a context current. why is written on failure alone.
std::unique_ptr<EglDmaBufImporter> EglDmaBufImporter::create(QString* why)
{
    auto egl = std::make_unique<Egl>();
    egl->display = openDisplay();
    EGLint major = 0;
    EGLint minor = 0;
    if (egl->display == EGL_NO_DISPLAY) {
        *why = QStringLiteral("没有带 DRM 节点的图形设备");
        return nullptr;
    }
    if (!eglInitialize(egl->display, &major, &minor)) {
        *why = QStringLiteral("无法初始化 EGL 显示 (EGL 错误 0x%1)").arg(eglGetError(), 0, 16);
        return nullptr;
    }
    const char* extensions = eglQueryString(egl->display, EGL_EXTENSIONS);
    if (!hasExtension(extensions, "EGL_EXT_image_dma_buf_import")) {
        *why = QStringLiteral("EGL 不能导入 DMA-BUF (%1)").arg(QString::fromUtf8(eglQueryString(egl->display, EGL_VENDOR)));
        return nullptr;
    }
    // The context is made without a config and made current without a surface, which only these
    // two extensions allow.
    if (!hasExtension(extensions, "EGL_KHR_surfaceless_context") || !hasExtension(extensions, "EGL_KHR_no_config_context")) {
        *why = QStringLiteral("EGL 不支持无表面、无配置的上下文");
        return nullptr;
    }
    egl->explicitModifiers = hasExtension(extensions, "EGL_EXT_image_dma_buf_import_modifiers");
    egl->createImage = procAddress<PFNEGLCREATEIMAGEKHRPROC>("eglCreateImageKHR");
    egl->destroyImage = procAddress<PFNEGLDESTROYIMAGEKHRPROC>("eglDestroyImageKHR");
    egl->queryModifiers = procAddress<PFNEGLQUERYDMABUFMODIFIERSEXTPROC>("eglQueryDmaBufModifiersEXT");
    egl->imageTargetTexture = procAddress<PFNGLEGLIMAGETARGETTEXTURE2DOESPROC>("glEGLImageTargetTexture2DOES");
    // queryModifiers may be missing as long as the display does not offer explicit modifiers,
    // since modifiers then returns before using it.
    if (!egl->createImage || !egl->destroyImage || !egl->imageTargetTexture
        || (egl->explicitModifiers && !egl->queryModifiers)) {
        *why = QStringLiteral("EGL 缺少图像函数");
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    if (!eglBindAPI(EGL_OPENGL_ES_API)
        || (egl->context = eglCreateContext(egl->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes)) == EGL_NO_CONTEXT) {
        *why = QStringLiteral("无法创建 OpenGL ES 上下文 (EGL 错误 0x%1)").arg(eglGetError(), 0, 16);
        return nullptr;
    }
    // An EGL image becomes a texture only where OpenGL ES says it can.
    bool textures = false;
    // If the context cannot be made current, textures stays false and the failure is reported as
    // missing texture support.
    if (eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl->context)) {
        textures = hasExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), "GL_OES_EGL_image");
        eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (!textures) {
        *why = QStringLiteral("OpenGL ES 不能把 EGL 图像用作纹理");
        return nullptr;
    }
    return std::unique_ptr<EglDmaBufImporter>(new EglDmaBufImporter(std::move(egl)));
}

EglDmaBufImporter::EglDmaBufImporter(std::unique_ptr<Egl> egl)
    : m_egl(std::move(egl))
{
}

EglDmaBufImporter::~EglDmaBufImporter() = default;

// The driver is asked twice: first with room for 0 entries to learn the count, then for the list
// itself. An empty result means that the driver named no layout for this format or that a query
// failed.
std::vector<std::uint64_t> EglDmaBufImporter::modifiers(std::uint32_t drmFourcc) const
{
    // Without explicit modifiers only the driver's implicit layout can be imported.
    if (!m_egl->explicitModifiers)
        return {PipeWireVideoFormats::kInvalidModifier};
    EGLint count = 0;
    if (!m_egl->queryModifiers(m_egl->display, EGLint(drmFourcc), 0, nullptr, nullptr, &count) || count <= 0)
        return {};
    std::vector<EGLuint64KHR> modifiers(static_cast<std::size_t>(count));
    std::vector<EGLBoolean> externalOnly(static_cast<std::size_t>(count));
    if (!m_egl->queryModifiers(m_egl->display, EGLint(drmFourcc), count, modifiers.data(), externalOnly.data(), &count))
        return {};
    std::vector<std::uint64_t> usable;
    // An external-only layout cannot back a framebuffer to read from.
    for (EGLint i = 0; i < count; ++i) {
        if (!externalOnly[std::size_t(i)])
            usable.push_back(modifiers[std::size_t(i)]);
    }
    // The implicit layout goes last, after the explicit ones. It is added even when each explicit
    // layout was external-only, so the result is then this one entry.
    usable.push_back(PipeWireVideoFormats::kInvalidModifier);
    return usable;
}

bool EglDmaBufImporter::read(std::uint32_t drmFourcc, const QSize& size, std::uint64_t modifier,
                             const std::vector<Plane>& planes, const QRect& rect, PixelBuffer& target)
{
    static constexpr EGLint kPlaneAttributes[4][5] = {
        {EGL_DMA_BUF_PLANE0_FD_EXT, EGL_DMA_BUF_PLANE0_OFFSET_EXT, EGL_DMA_BUF_PLANE0_PITCH_EXT,
         EGL_DMA_BUF_PLANE0_MODIFIER_LO_EXT, EGL_DMA_BUF_PLANE0_MODIFIER_HI_EXT},
        {EGL_DMA_BUF_PLANE1_FD_EXT, EGL_DMA_BUF_PLANE1_OFFSET_EXT, EGL_DMA_BUF_PLANE1_PITCH_EXT,
         EGL_DMA_BUF_PLANE1_MODIFIER_LO_EXT, EGL_DMA_BUF_PLANE1_MODIFIER_HI_EXT},
        {EGL_DMA_BUF_PLANE2_FD_EXT, EGL_DMA_BUF_PLANE2_OFFSET_EXT, EGL_DMA_BUF_PLANE2_PITCH_EXT,
         EGL_DMA_BUF_PLANE2_MODIFIER_LO_EXT, EGL_DMA_BUF_PLANE2_MODIFIER_HI_EXT},
        {EGL_DMA_BUF_PLANE3_FD_EXT, EGL_DMA_BUF_PLANE3_OFFSET_EXT, EGL_DMA_BUF_PLANE3_PITCH_EXT,
         EGL_DMA_BUF_PLANE3_MODIFIER_LO_EXT, EGL_DMA_BUF_PLANE3_MODIFIER_HI_EXT},
    };
    // The rectangle must lie wholly inside the picture and match the target's size exactly, as
    // nothing below clips or scales. Four planes is the limit of the attribute table above.
    if (planes.empty() || planes.size() > 4 || rect.isEmpty() || !QRect(QPoint(0, 0), size).contains(rect)
        || target.format() != PixelBuffer::Format::BGRA8 || target.size() != rect.size())
        return false;
    std::vector<EGLint> attributes{EGL_WIDTH, size.width(), EGL_HEIGHT, size.height(), EGL_LINUX_DRM_FOURCC_EXT,
                                   EGLint(drmFourcc)};
    // For the implicit layout the modifier attributes are left out altogether, so that the driver
    // works out the layout itself.
    const bool explicitModifier = modifier != PipeWireVideoFormats::kInvalidModifier;
    if (explicitModifier && !m_egl->explicitModifiers)
        return false;
    for (std::size_t i = 0; i < planes.size(); ++i) {
        attributes.insert(attributes.end(), {kPlaneAttributes[i][0], planes[i].fd, kPlaneAttributes[i][1],
                                             EGLint(planes[i].offset), kPlaneAttributes[i][2], EGLint(planes[i].stride)});
        // EGL attributes are 32 bits wide, so the modifier travels in halves: 0x0000000500000002
        // gives 2 as the low part and 5 as the high part. Each plane gets the same modifier.
        if (explicitModifier)
            attributes.insert(attributes.end(), {kPlaneAttributes[i][3], EGLint(modifier & 0xffffffffu),
                                                 kPlaneAttributes[i][4], EGLint(modifier >> 32)});
    }
    attributes.push_back(EGL_NONE);

    Egl& egl = *m_egl;
    if (!eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl.context))
        return false;
    // A DMA-BUF import takes no context and no client buffer; the attributes say it all. EGL does
    // not take over the plane fds, so they stay the caller's to close.
    EGLImageKHR image = egl.createImage(egl.display, EGL_NO_CONTEXT, EGL_LINUX_DMA_BUF_EXT, nullptr, attributes.data());
    bool ok = image != EGL_NO_IMAGE_KHR;
    if (ok) {
        // Made on the first picture and reused; each read only points the texture at its new
        // image.
        if (!egl.texture)
            glGenTextures(1, &egl.texture);
        if (!egl.framebuffer)
            glGenFramebuffers(1, &egl.framebuffer);
        glBindTexture(GL_TEXTURE_2D, egl.texture);
        egl.imageTargetTexture(GL_TEXTURE_2D, image);
        glBindFramebuffer(GL_FRAMEBUFFER, egl.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, egl.texture, 0);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (ok) {
        // ES 2 packs rows tightly: straight into the target when its rows are tight too.
        const int rowBytes = rect.width() * 4;
        // A rectangle 100 pixels wide has rows of 400 bytes. With a target stride of 400 the
        // pixels go straight into the target; with 448 they would land in the padding, so they
        // take the way through egl.rows.
        const bool tight = target.planeStride(0) == rowBytes;
        if (!tight)
            egl.rows.resize(std::size_t(rowBytes) * std::size_t(rect.height()));
        std::uint8_t* into = tight ? target.planeData(0) : egl.rows.data();
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(rect.x(), rect.y(), rect.width(), rect.height(), GL_RGBA, GL_UNSIGNED_BYTE, into);
        // OpenGL keeps an error until it is asked for, so a failure in the texture and framebuffer
        // calls above shows up here too.
        ok = glGetError() == GL_NO_ERROR;
        for (int y = 0; ok && y < rect.height(); ++y) {
            std::uint8_t* out = target.planeData(0) + std::size_t(y) * std::size_t(target.planeStride(0));
            // The pixels were read as RGBA while the target is BGRA. With tight rows, source and
            // destination are the same memory, so convertRow has to work in place.
            PipeWirePictureCopy::convertRow(into + std::size_t(y) * std::size_t(rowBytes), out, rect.width(), true);
        }
    }
    // Reached on failure as well as success once the context is current: the image is destroyed
    // and the context released, which lets the next call come from another thread.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (image != EGL_NO_IMAGE_KHR)
        egl.destroyImage(egl.display, image);
    eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    return ok;
}
