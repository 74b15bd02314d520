/*
 * Draws the current picture through the QPainter of the software scene graph. render turns the
 * held buffer into a QImage once per picture serial, then paints it either directly or as the
 * brush of a rounded rectangle. BGRA images borrow the buffer's memory while NV12 ones are
 * converted copies, so a new buffer has to come with a new serial.
 */
#include "editing/PainterRenderNode.h"

#include "capture/PixelBuffer.h"

#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>

namespace {

// Adding 0.5 rounds to nearest; the clamp catches colours outside the range, so 1.2 gives 255 and
// -0.3 gives 0.
int clampByte(float v)
{
    return std::clamp(int(v * 255.f + 0.5f), 0, 255);
}

// Luma as full range without offset, as the GL node reads it.
QImage fromNv12(const PixelBuffer& buffer)
{
    QImage image(buffer.width(), buffer.height(), QImage::Format_RGB32);
    for (int y = 0; y < buffer.height(); ++y) {
        const std::uint8_t* luma = buffer.planeData(0) + qsizetype(y) * buffer.planeStride(0);
        // Chroma has half the rows of luma, so rows 0 and 1 both read chroma row 0.
        const std::uint8_t* chroma = buffer.planeData(1) + qsizetype(y / 2) * buffer.planeStride(1);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < buffer.width(); ++x) {
            const float Y = luma[x] / 255.f;
            // U and V alternate, one pair for two pixels: x = 5 reads U at byte 4 and V at byte 5.
            // Subtracting 0.5 centres them around zero.
            const float U = chroma[(x / 2) * 2] / 255.f - 0.5f;
            const float V = chroma[(x / 2) * 2 + 1] / 255.f - 0.5f;
            out[x] = qRgb(clampByte(Y + 1.5748f * V), clampByte(Y - 0.1873f * U - 0.4681f * V),
                          clampByte(Y + 1.8556f * U));
        }
    }
    return image;
}

} // namespace

QImage PainterRenderNode::imageOf(const PixelBuffer& buffer)
{
    switch (buffer.format()) {
    case PixelBuffer::Format::BGRA8:
        // Shares the buffer's memory; RGB32 ignores the alpha byte, so the picture is opaque.
        return QImage(buffer.planeData(0), buffer.width(), buffer.height(), buffer.planeStride(0),
                      QImage::Format_RGB32);
    case PixelBuffer::Format::NV12VideoRange:
    case PixelBuffer::Format::NV12FullRange:
        return fromNv12(buffer);
    case PixelBuffer::Format::I420:
        break;
    }
    return QImage();
}

void PainterRenderNode::render(const RenderState*)
{
    if (!m_window || !m_pixelBuffer)
        return;
    QQuickWindow* window = m_window;
    auto* painter = static_cast<QPainter*>(
        window->rendererInterface()->getResource(window, QSGRendererInterface::PainterResource));
    // Serial 0 is never taken as cached, so such a picture is made into an image on each render.
    if (m_imageSerial != m_pictureSerial || m_pictureSerial == 0) {
        m_image = imageOf(*m_pixelBuffer);
        m_imageSerial = m_pictureSerial;
    }
    const QImage& image = m_image;
    if (!painter || image.isNull())
        return;
    const QRectF target = drawRect();
    const QRectF source(m_sourceRect.x() * image.width(), m_sourceRect.y() * image.height(),
                        m_sourceRect.width() * image.width(), m_sourceRect.height() * image.height());
    painter->save();
    painter->setTransform(matrix()->toTransform());
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // An empty source must take this branch, as the other one divides by its size.
    if (m_cornerRadius <= 0.001f || source.width() <= 0 || source.height() <= 0) {
        painter->drawImage(target, image, source);
    } else {
        // The picture as the brush of a rounded rectangle, so the rim is anti-aliased.
        const qreal sx = target.width() / source.width();
        const qreal sy = target.height() / source.height();
        QBrush brush(image);
        // Maps source pixels onto the target. With source x 100, width 200 and target x 10, width
        // 400, sx is 2 and the shift -190, so pixel 100 lands on 10 and pixel 300 on 410.
        brush.setTransform(QTransform(sx, 0, 0, sy, target.x() - source.x() * sx, target.y() - source.y() * sy));
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush);
        painter->drawRoundedRect(target, m_cornerRadius * 0.5 * target.width(), m_cornerRadius * 0.5 * target.height());
    }
    painter->restore();
}
