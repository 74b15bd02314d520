#pragma once

#include "editing/PixelBufferRenderNode.h"

#include <QImage>

// The picture drawn with QPainter, for Qt Quick's software back-end. A picture that needs
// converting is converted once, when it comes.
class PainterRenderNode : public PixelBufferRenderNode
{
public:
    using PixelBufferRenderNode::PixelBufferRenderNode;

    StateFlags changedStates() const override { return {}; }
    void render(const RenderState* state) override;

    // The picture as opaque RGB32 (BGRA as it is, NV12 through BT.709); null for other formats.
    static QImage imageOf(const PixelBuffer& buffer);

private:
    QImage m_image;
    quint64 m_imageSerial = 0;
};
