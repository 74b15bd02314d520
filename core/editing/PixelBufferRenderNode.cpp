#include "editing/PixelBufferRenderNode.h"

#include "capture/PixelBuffer.h"

#include <QQuickItem>

PixelBufferRenderNode::PixelBufferRenderNode(QQuickItem* item)
    : m_item(item)
{
}

PixelBufferRenderNode::~PixelBufferRenderNode()
{
    setPixelBuffer(nullptr, QSize());
}

void PixelBufferRenderNode::setPixelBuffer(PixelBuffer* buffer, const QSize& size)
{
    if (buffer != m_pixelBuffer) {
        if (buffer)
            buffer->retain();
        if (m_pixelBuffer)
            m_pixelBuffer->release();
        m_pixelBuffer = buffer;
    }
    m_pixelBufferSize = size;
}

QSGRenderNode::RenderingFlags PixelBufferRenderNode::flags() const
{
    return BoundedRectRendering | DepthAwareRendering;
}

QRectF PixelBufferRenderNode::drawRect() const
{
    if ((m_targetRect.width() <= 0 || m_targetRect.height() <= 0) && m_item)
        return QRectF(0, 0, m_item->width(), m_item->height());
    return m_targetRect;
}

QRectF PixelBufferRenderNode::rect() const
{
    return drawRect();
}
