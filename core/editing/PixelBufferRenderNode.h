#pragma once

#include <QRectF>
#include <QSize>
#include <QtQuick/QSGRenderNode>

class PixelBuffer;
class QQuickItem;
class QQuickWindow;

// A paint node that draws one picture of a PixelBuffer as a quad: the source rectangle
// (normalised picture coordinates) into the target rectangle (item coordinates), with an
// optional rounded-corner mask. cornerRadius is in units of the quad's half size, so corners
// are elliptical on a non-square quad and 1 gives the inscribed ellipse. The back-ends differ
// only in how they draw.
class PixelBufferRenderNode : public QSGRenderNode
{
public:
    explicit PixelBufferRenderNode(QQuickItem* item);
    ~PixelBufferRenderNode() override;

    // Takes what the render pass needs of the item. Called while the scene graph synchronises:
    // the render thread may still draw (a layer, say) after the item itself is gone.
    void syncItem(const QQuickItem* item);

    // Holds one reference to the buffer (null is accepted). The serial goes up with every new
    // picture, also one drawn into the same buffer again, so a picture is taken in once.
    void setPixelBuffer(PixelBuffer* buffer, const QSize& size, quint64 pictureSerial);
    void setTargetRect(const QRectF& rect) { m_targetRect = rect; }
    void setSourceRect(const QRectF& rect) { m_sourceRect = rect; }
    void setCornerRadius(float radius) { m_cornerRadius = radius; }

    RenderingFlags flags() const override;
    QRectF rect() const override;

protected:
    // The target rectangle, or the whole item when it has no area.
    QRectF drawRect() const;

    QQuickWindow* m_window = nullptr;
    QSizeF m_itemSize;
    qreal m_devicePixelRatio = 1;
    QRectF m_targetRect;
    QRectF m_sourceRect{0, 0, 1, 1};
    float m_cornerRadius = 0;
    PixelBuffer* m_pixelBuffer = nullptr;
    QSize m_pixelBufferSize{-1, -1};
    quint64 m_pictureSerial = 0;
};
