/*
 * Does the part of picture composition that does not depend on a back end: it checks the state,
 * picks an output target, works out uniforms and passes each quad to virtual hooks that draw it.
 * After initialize, a picture is made by beginFrame, draw calls, then endFrame or
 * endFrameToYUV420. Drawing outside that bracket does nothing, while cropFrame and
 * convertFrameToYUV420 refuse to run inside it. Output targets form a pool, and one is free again
 * when nobody but the pool refers to its pixel buffer, so a consumer keeps a picture by holding a
 * reference. resize replaces the pool and needs the caption renderer to be initialised again.
 */
#include "compose/CompositorBase.h"

#include "capture/PixelBuffer.h"
#include "compose/GPUClickEffectInfo.h"
#include "compose/GPUFrame.h"
#include "compose/GPULayerInfo.h"
#include "compose/GPUMouseInfo.h"
#include "compose/GPUSubtitleInfo.h"
#include "compose/UniformBuilder.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
}

namespace {
// A consumer keeping more outputs than this is holding on to frames it no longer shows.
constexpr size_t kMaxOutputTargets = 16;

// A count of one is the pool's own frame, so nobody else is still using the picture. A frame
// without a buffer never counts as free.
bool holdsOnlyOurReference(const GPUFrame& frame)
{
    return frame.pixelBuffer && frame.pixelBuffer->referenceCount() == 1;
}

// An I420 buffer that can take a picture of that size: both sides even, none larger than the
// buffer's.
bool fitsYuv420(const QSize& size, const PixelBuffer* i420)
{
    // Even sides are needed because one chroma sample covers two by two pixels: 1920x1080 passes,
    // 1921x1080 does not.
    return i420 && i420->format() == PixelBuffer::Format::I420 && size.width() % 2 == 0
        && size.height() % 2 == 0 && i420->width() >= size.width() && i420->height() >= size.height();
}

// Goes row by row because the two strides may differ. rowBytes must fit in both rows, and the
// areas must not overlap.
void copyRows(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride,
              int rowBytes, int rows)
{
    for (int y = 0; y < rows; ++y)
        std::memcpy(dst + std::size_t(y) * dstStride, src + std::size_t(y) * srcStride, rowBytes);
}
}

CompositorBase::CompositorBase() = default;
CompositorBase::~CompositorBase() = default;

bool CompositorBase::initialize(const QSize& outputSize)
{
    // A second call succeeds without looking at the size; only resize changes it.
    if (m_initialized)
        return true;
    if (outputSize.width() < 1 || outputSize.height() < 1)
        return false;
    if (!setUpBackend(outputSize))
        return false;
    // makeOutputTargets reads the size from the member, so it is set first and put back if that
    // fails.
    m_outputSize = outputSize;
    if (!makeOutputTargets()) {
        m_outputSize = QSize(-1, -1);
        return false;
    }
    m_initialized = true;
    qDebug() << "[Compositor] initialized:" << outputSize;
    return true;
}

bool CompositorBase::makeOutputTargets()
{
    auto target = GPUFrame::createRenderTarget(m_outputSize.width(), m_outputSize.height());
    if (!target)
        return false;
    // The raw pointer stays valid when the vector grows, since only the unique_ptr moves and not
    // the frame.
    m_current = target.get();
    m_targets.push_back(std::move(target));
    return true;
}

bool CompositorBase::resize(const QSize& outputSize)
{
    if (!m_initialized) {
        qWarning() << "[Compositor] resize: 未初始化";
        return false;
    }
    // After a failed resize the pool is empty although the size was put back, so asking for that
    // same size must build targets again.
    if (outputSize == m_outputSize && !m_targets.empty())
        return true;
    qDebug() << "[Compositor] resize" << m_outputSize << "->" << outputSize;
    // Outputs handed out before this change stay alive through one more.
    if (!m_targets.empty())
        m_previousTargets = std::move(m_targets);
    m_targets.clear();
    // The old target now belongs to the previous pool. A frame that was open is abandoned, and
    // draw calls do nothing until the next beginFrame.
    m_current = nullptr;
    m_inFrame = false;
    const QSize oldSize = m_outputSize;
    m_outputSize = outputSize;
    if (outputSize.width() < 1 || outputSize.height() < 1 || !makeOutputTargets()) {
        qWarning() << "[Compositor] resize 重建渲染目标失败";
        // The compositor stays initialised but has no targets: beginFrame does nothing and
        // endFrame returns null until a resize succeeds.
        m_outputSize = oldSize;
        return false;
    }
    // Captions are skipped from here until initSubtitleRenderer is called again.
    m_subtitleReady = false;
    qDebug() << "[Compositor] resize 完成" << outputSize;
    return true;
}

// Prefers the current target, then another free one, then a new one. The pool therefore grows only
// while consumers hold on to pictures.
GPUFrame* CompositorBase::acquireTarget()
{
    if (m_targets.empty())
        return nullptr;
    if (m_current && holdsOnlyOurReference(*m_current))
        return m_current;
    for (auto& target : m_targets) {
        if (holdsOnlyOurReference(*target))
            return target.get();
    }
    if (m_targets.size() < kMaxOutputTargets) {
        auto target = GPUFrame::createRenderTarget(m_outputSize.width(), m_outputSize.height());
        if (target) {
            m_targets.push_back(std::move(target));
            return m_targets.back().get();
        }
    }
    // Reached at the limit or when no new target can be made. Drawing goes on with bounded memory,
    // at the price of painting over a picture somebody still holds.
    qWarning() << "[Compositor] every output target is still held; drawing into the oldest";
    return m_targets.front().get();
}

void CompositorBase::beginFrame(float r, float g, float b, float a)
{
    if (!m_initialized)
        return;
    // Without a target the bracket is not opened, so the draw calls that follow are skipped as
    // well.
    GPUFrame* target = acquireTarget();
    if (!target)
        return;
    m_current = target;
    m_inFrame = true;
    const float clear[4] = {r, g, b, a};
    beginTarget(*target, clear);
}

// Layers stack in the order of the calls; nothing is sorted here.
void CompositorBase::composeLayer(const GPULayerInfo& layer)
{
    if (!m_inFrame || !layer.frame || !layer.visible || !layer.frame->pixelBuffer)
        return;
    GPUFrame& frame = *layer.frame;
    const TransformUniforms u = UniformBuilder::forLayer(layer, frame, frame.pixelBuffer->size());
    // Pixels the layer paints opaque whatever is below. A BGRA picture may carry alpha; YUV
    // ones never do.
    const bool opaqueSource = frame.pixelBuffer->format() != PixelBuffer::Format::BGRA8;
    // The same rectangle serves twice: the shadow leaves these pixels out, and the layer can write
    // them without blending.
    const QRect opaque = UniformBuilder::opaqueInterior(layer, u, opaqueSource, m_outputSize);
    // The shadow comes first so that the layer covers it.
    if (layer.shadowEnabled) {
        TransformUniforms shadow;
        // Shadow pixels under the opaque inside would be painted over at once.
        if (UniformBuilder::forShadow(layer, shadow))
            drawShadow(shadow, opaque);
    }
    drawFrame(u, frame, opaque);
}

// Draws the frame over the whole canvas, as positions are fractions of the output. It takes the
// path of an ordinary layer, so it too needs an open frame.
void CompositorBase::copyFrame(GPUFrame* frame)
{
    if (!frame)
        return;
    GPULayerInfo layer;
    layer.frame = frame;
    layer.rect = QRectF(0, 0, 1, 1);
    layer.zIndex = -1000;
    composeLayer(layer);
}

// Returns a target the compositor owns. Calling it again without a new frame gives the same
// target; to keep the picture past the next beginFrame, hold a reference to its pixel buffer.
GPUFrame* CompositorBase::endFrame()
{
    if (!m_initialized)
        return nullptr;
    if (m_inFrame) {
        finishTarget(*m_current);
        m_inFrame = false;
    }
    return m_current;
}

bool CompositorBase::endFrameToYUV420(PixelBuffer* i420)
{
    // A refusal here leaves the frame open, so endFrame can still finish it.
    if (!m_initialized || !m_inFrame || !fitsYuv420(m_outputSize, i420))
        return false;
    // The frame counts as finished from here, even if the conversion then fails.
    m_inFrame = false;
    return finishTargetToYuv(*m_current, *i420);
}

bool CompositorBase::finishTargetToYuv(GPUFrame& target, PixelBuffer& i420)
{
    // The picture is in the pixel buffer only after this call, so the conversion has to come
    // second.
    finishTarget(target);
    return convertToYuv(target, i420);
}

// The pointer is borrowed: no reference is added for the caller.
void* CompositorBase::getNativeOutputHandle() const
{
    return m_current ? m_current->pixelBuffer : nullptr;
}

// rect is in pixels of sourceSize, which need not be the frame's own size. The result belongs to
// the compositor, and the next crop of the same size draws over it.
GPUFrame* CompositorBase::cropFrame(GPUFrame* frame, const QSize& sourceSize, const QRect& rect)
{
    // A QRect of width 0 has its right edge one below its left, so these comparisons reject empty
    // rectangles.
    if (!m_initialized || m_inFrame || !frame || !frame->pixelBuffer || rect.right() < rect.left()
        || rect.bottom() < rect.top() || sourceSize.width() < 1 || sourceSize.height() < 1)
        return nullptr;
    if (!m_cropTarget || m_cropTarget->width != rect.width() || m_cropTarget->height != rect.height()) {
        // A crop of another size gets a target of its size; the one handed out before stays
        // valid until the next change.
        m_previousCropTarget = std::move(m_cropTarget);
        m_cropTarget = GPUFrame::createRenderTarget(rect.width(), rect.height());
        if (!m_cropTarget) {
            qCritical() << "[Compositor] 裁剪 GPUFrame 创建失败";
            return nullptr;
        }
    }
    // Region in fractions of the picture, then of the buffer when that is larger.
    const QSize buffer = frame->pixelBuffer->size();
    // A picture 1080 rows high in a buffer of 1088 gives ky = 0.9926, so row 540 of a 1080-row
    // source maps to 0.4963, which is row 540 of the buffer.
    const double kx = buffer.width() > 0 ? double(frame->width) / buffer.width() : 1;
    const double ky = buffer.height() > 0 ? double(frame->height) / buffer.height() : 1;
    const QRectF region(double(rect.left()) / sourceSize.width() * kx,
                        double(rect.top()) / sourceSize.height() * ky,
                        double(rect.width()) / sourceSize.width() * kx,
                        double(rect.height()) / sourceSize.height() * ky);
    const float clear[4] = {0, 0, 0, 0};
    beginTarget(*m_cropTarget, clear);
    // The empty rectangle promises no opaque pixels, since the crop may carry alpha.
    drawFrame(UniformBuilder::forCrop(*frame, region), *frame, QRect());
    finishTarget(*m_cropTarget);
    return m_cropTarget.get();
}

// The mouse position is a fraction of the output, while sizes are in pixels and are divided by W
// and H.
void CompositorBase::renderMouse(const GPUMouseInfo& mouse)
{
    if (!m_inFrame || !mouse.visible)
        return;
    const double W = m_outputSize.width();
    const double H = m_outputSize.height();
    // With no cursor pictures loaded, a ring stands in. A scale of 2 makes it 60 pixels wide, or
    // 0.03125 of a 1920 canvas, centred on the position.
    if (!m_cursors.isLoaded()) {
        const double side = 30.0 * mouse.scale;
        const QRectF rect(mouse.x - side / W / 2, mouse.y - side / H / 2, side / W, side / H);
        TransformUniforms u;
        UniformBuilder::setPlacement(u, rect, 0);
        u.opacity = 1;
        CursorUniforms cursor;
        cursor.position[0] = mouse.x;
        cursor.position[1] = mouse.y;
        cursor.scale = mouse.scale;
        cursor.isPressed = mouse.pressed ? 1.f : 0.f;
        cursor.color[0] = cursor.color[1] = cursor.color[2] = 1.f;
        cursor.color[3] = 0.9f;
        drawRing(u, cursor);
        return;
    }
    const QImage* image = m_cursors.imageFor(mouse.cursorType);
    // A cursor type without a picture draws nothing; the ring is not used for it.
    if (!image)
        return;
    drawStraightImage(UniformBuilder::forRect(m_cursors.spriteRect(mouse, m_cursorBaseScale,
                                                                   m_outputSize)),
                      *image);
}

void CompositorBase::renderClickEffect(const GPUClickEffectInfo&)
{
    // Clicks show through the cursor's pressed ring; there is no separate effect.
}

bool CompositorBase::setCursorImagesFromPaths(const CursorImagePaths& paths)
{
    if (!m_initialized)
        return false;
    return m_cursors.load(paths);
}

// Needs an initialised compositor. Once ready, further calls succeed without registering their
// font.
bool CompositorBase::initSubtitleRenderer(const QString& fontPath)
{
    if (m_subtitleReady)
        return true;
    if (!m_initialized) {
        qWarning() << "[Compositor] 需先初始化合成器再初始化字幕";
        return false;
    }
    m_subtitles.registerFont(fontPath);
    m_subtitleReady = true;
    qDebug() << "[Compositor] 字幕渲染器就绪";
    return true;
}

void CompositorBase::renderSubtitle(const GPUSubtitleInfo& subtitle)
{
    if (!m_inFrame || !m_subtitleReady || subtitle.text.isEmpty())
        return;
    // The caption belongs to the rasterizer and is only borrowed for this draw.
    const SubtitleRasterizer::Caption& caption = m_subtitles.render(subtitle, m_outputSize);
    if (caption.image.isNull())
        return;
    const double W = m_outputSize.width();
    const double H = m_outputSize.height();
    // The caption's corner and size are in output pixels; the quad needs them as fractions of the
    // canvas.
    const QRectF rect(caption.topLeft.x() / W, caption.topLeft.y() / H,
                      caption.image.width() / W, caption.image.height() / H);
    drawPremultipliedImage(UniformBuilder::forRect(rect), caption.image);
}

QSizeF CompositorBase::measureSubtitleTextSize(const QString& text, const QString& fontFamily,
                                               float fontSize, bool bold, bool italic,
                                               float maxWidth)
{
    // A size of zero here means that the caption renderer is not ready, not that the text is
    // empty.
    if (!m_subtitleReady)
        return {0, 0};
    return m_subtitles.measure(text, fontFamily, fontSize, bold, italic, maxWidth);
}

std::unique_ptr<GPUFrame> CompositorBase::createFrameFromHWFrame(void* avFrame, int width, int height)
{
    if (!avFrame)
        return nullptr;
    // The cast is unchecked, so data[3] has to be null or point to a PixelBuffer. The pixels are
    // not copied here.
    auto* buffer = reinterpret_cast<PixelBuffer*>(static_cast<AVFrame*>(avFrame)->data[3]);
    if (!buffer) {
        qWarning() << "[Compositor] decoded frame has no pixel buffer";
        return nullptr;
    }
    return GPUFrame::createFromPixelBuffer(buffer, width, height);
}

std::unique_ptr<GPUFrame> CompositorBase::createFrameFromImage(const QImage& image)
{
    if (image.isNull() || !m_initialized)
        return nullptr;
    PixelBuffer* buffer = PixelBuffer::create(PixelBuffer::Format::BGRA8, image.width(), image.height());
    if (!buffer) {
        qWarning() << "[Compositor] createFrameFromImage: 像素缓冲创建失败";
        return nullptr;
    }
    auto frame = GPUFrame::createFromPixelBuffer(buffer, image.width(), image.height());
    // Gives up the reference that create returned; the frame's own keeps the buffer alive from
    // here.
    buffer->release();
    updateFrameFromImage(frame.get(), image);
    return frame;
}

bool CompositorBase::updateFrameFromImage(GPUFrame* frame, const QImage& image)
{
    if (!frame || image.isNull() || !m_initialized || !frame->pixelBuffer
        || frame->pixelBuffer->format() != PixelBuffer::Format::BGRA8)
        return false;
    // Pixels are replaced in place without scaling, so a picture of another size needs a new
    // frame.
    if (frame->width != image.width() || frame->height != image.height()) {
        qWarning() << "[Compositor] updateFrameFromImage 尺寸不匹配 frame:" << frame->width << "x"
                   << frame->height << "image:" << image.width() << "x" << image.height();
        return false;
    }
    // On a little-endian machine ARGB32 lies in memory as B, G, R, A with straight alpha, which is
    // the buffer's byte order.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    PixelBuffer& buffer = *frame->pixelBuffer;
    // The two may pad their rows differently, so the shorter stride limits the copy.
    copyRows(argb.constBits(), int(argb.bytesPerLine()), buffer.planeData(0), buffer.planeStride(0),
             std::min(int(argb.bytesPerLine()), buffer.planeStride(0)),
             std::min(argb.height(), buffer.height()));
    return true;
}

bool CompositorBase::downloadFrameToQImage(GPUFrame* frame, QImage& out)
{
    if (!frame || !m_initialized || !frame->pixelBuffer)
        return false;
    const PixelBuffer& buffer = *frame->pixelBuffer;
    if (buffer.format() != PixelBuffer::Format::BGRA8) {
        qWarning() << "[Compositor] downloadFrameToQImage: only BGRA frames can be read";
        return false;
    }
    // The buffer may be larger than the picture, and its padding must not end up in the image.
    const int width = std::min(frame->width, buffer.width());
    const int height = std::min(frame->height, buffer.height());
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    copyRows(buffer.planeData(0), buffer.planeStride(0), image.bits(), int(image.bytesPerLine()),
             width * 4, height);
    // out is assigned only on success, so a failed call leaves the caller's image as it was.
    out = image;
    return true;
}

bool CompositorBase::convertFrameToYUV420(GPUFrame* frame, PixelBuffer* i420)
{
    // The frame's own size must fit the I420 buffer; the size of the output plays no part.
    if (!m_initialized || m_inFrame || !frame || !frame->pixelBuffer
        || frame->pixelBuffer->format() != PixelBuffer::Format::BGRA8
        || !fitsYuv420(QSize(frame->width, frame->height), i420))
        return false;
    return convertToYuv(*frame, *i420);
}
