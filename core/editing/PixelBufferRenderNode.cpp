/*
 * Keeps the state that the drawing back-ends share: values copied from the item, the rectangles
 * and one counted reference to the picture's buffer, which the destructor gives back by setting
 * null.
 */
#include "editing/PixelBufferRenderNode.h"

#include "capture/PixelBuffer.h"

#include <QQuickItem>
#include <QQuickWindow>

PixelBufferRenderNode::PixelBufferRenderNode(QQuickItem* item)
{
    syncItem(item);
}

void PixelBufferRenderNode::syncItem(const QQuickItem* item)
{
    m_window = item ? item->window() : nullptr;
    m_itemSize = item ? item->size() : QSizeF();
    m_devicePixelRatio = m_window ? m_window->effectiveDevicePixelRatio() : 1;
}

PixelBufferRenderNode::~PixelBufferRenderNode()
{
    setPixelBuffer(nullptr, QSize(), 0);
}

void PixelBufferRenderNode::setPixelBuffer(PixelBuffer* buffer, const QSize& size, quint64 pictureSerial)
{
    if (buffer != m_pixelBuffer) {
        // The same buffer with a new serial leaves the count alone, so repeated calls cannot pile
        // up references.
        if (buffer)
            buffer->retain();
        if (m_pixelBuffer)
            m_pixelBuffer->release();
        m_pixelBuffer = buffer;
    }
    m_pixelBufferSize = size;
    m_pictureSerial = pictureSerial;
}

QSGRenderNode::RenderingFlags PixelBufferRenderNode::flags() const
{
    // Bounded rendering promises to paint only inside rect(), so back-ends must draw within
    // drawRect().
    return BoundedRectRendering | DepthAwareRendering;
}

QRectF PixelBufferRenderNode::drawRect() const
{
    if (m_targetRect.width() <= 0 || m_targetRect.height() <= 0)
        return QRectF(QPointF(0, 0), m_itemSize);
    return m_targetRect;
}

QRectF PixelBufferRenderNode::rect() const
{
    return drawRect();
}
