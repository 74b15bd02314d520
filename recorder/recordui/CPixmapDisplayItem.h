#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QRectF>

// A magnifier: shows a clip of a captured screen picture over the whole item, enlarged
// with sharp pixels, and tells the colour at the clip's centre.
class CPixmapDisplayItem : public QQuickItem
{
    Q_OBJECT

public:
    explicit CPixmapDisplayItem(QQuickItem* parent = nullptr);

    // A CPixmapItem's picture becomes the image; anything else drops the image.
    Q_INVOKABLE void setPixmap(QObject* pixmap);
    // rect: logical, in the coordinates of the item's window. Returns the opaque colour of the
    // image pixel at its centre; invalid without an image.
    Q_INVOKABLE QColor setClipRect(const QRectF& rect);

    bool hasImage() const { return !m_image.isNull(); }

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

private:
    qreal windowRatio() const;

    QImage m_image;
    QRectF m_clipRect;
    double m_imageWidth = 1;
    double m_imageHeight = 1;
    bool m_imageChanged = false;
    bool m_clipChanged = false;
    bool m_clipSet = false;
};
