/*
 * Draws a magnified part of a picture as one textured rectangle and reads the colour at its
 * centre. setPixmap() and setClipRect() only store state and ask for an update; updatePaintNode()
 * later turns that state into a scene graph node. The texture is rebuilt only for a new image or a
 * new node, while the corners are rewritten on every pass. Clip rectangles are logical and the
 * image is in device pixels, so both the colour lookup and the drawing scale by windowRatio().
 */
#include "CPixmapDisplayItem.h"

#include "CPixmapItem.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTexture>
#include <QSGTextureMaterial>

#include <algorithm>

namespace {
// The quad that shows the picture; it owns its texture.
class MagnifierNode : public QSGGeometryNode
{
public:
    // QSGTextureMaterial does not delete its texture, so without this each discarded node would
    // leak one.
    ~MagnifierNode() override { delete m_material.texture(); }
    QSGTextureMaterial m_material;
};
}

CPixmapDisplayItem::CPixmapDisplayItem(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

qreal CPixmapDisplayItem::windowRatio() const
{
    // Falls back to 1.0 because setClipRect() can be called before the item is in a window.
    return window() ? window()->devicePixelRatio() : 1.0;
}

void CPixmapDisplayItem::setPixmap(QObject* pixmap)
{
    // The cast gives null both for a null pointer and for an object of another type; both take the
    // branch that drops the image.
    if (auto* item = qobject_cast<CPixmapItem*>(pixmap)) {
        m_image = item->pixmap().toImage();
        // At least 1, because updatePaintNode() divides by these sizes and an empty pixmap has
        // width and height 0.
        m_imageWidth = std::max(1, m_image.width());
        m_imageHeight = std::max(1, m_image.height());
    } else {
        if (m_image.isNull())
            return;
        m_image = QImage();
        m_imageWidth = 1;
        m_imageHeight = 1;
    }
    m_imageChanged = true;
    update();
}

QColor CPixmapDisplayItem::setClipRect(const QRectF& rect)
{
    m_clipRect = rect;
    m_clipChanged = true;
    m_clipSet = true;
    update();
    if (m_image.isNull())
        return {};
    const qreal r = windowRatio();
    // Twice the centre, scaled and then halved: x 10, width 5 and ratio 2 give 25 * 2 / 2 = column
    // 25.
    const int column = int((2 * rect.x() + rect.width()) * r / 2);
    const int row = int((2 * rect.y() + rect.height()) * r / 2);
    // A clip near the screen's edge can have its centre outside the image; the caller then gets an
    // invalid colour.
    if (!m_image.valid(column, row))
        return {};
    QColor colour = m_image.pixelColor(column, row);
    colour.setAlpha(255);
    return colour;
}

QSGNode* CPixmapDisplayItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    // Qt Quick calls this while the GUI thread is blocked, so the members can be read without a
    // lock.
    auto* node = static_cast<QSGGeometryNode*>(oldNode);
    if (m_image.isNull()) {
        // The old node must be deleted here when null is returned; deleting a null node does
        // nothing.
        delete node;
        m_imageChanged = false;
        return nullptr;
    }
    const bool created = !node;
    if (created) {
        auto* magnifier = new MagnifierNode();
        node = magnifier;
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4);
        geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        // Default filtering is nearest: enlarged pixels stay sharp squares.
        magnifier->m_material.setHorizontalWrapMode(QSGTexture::ClampToEdge);
        magnifier->m_material.setVerticalWrapMode(QSGTexture::ClampToEdge);
        // The material is a member of the node, so the node gets no OwnsMaterial flag: that would
        // delete it a second time.
        node->setMaterial(&magnifier->m_material);
    }
    auto* material = static_cast<QSGTextureMaterial*>(node->material());
    // A new node needs a texture even when the image is unchanged, for instance after the window
    // has released its scene graph.
    if (m_imageChanged || created) {
        m_imageChanged = false;
        delete material->texture();
        material->setTexture(window()->createTextureFromImage(m_image, QQuickWindow::TextureIsOpaque));
        node->markDirty(QSGNode::DirtyMaterial);
    }
    // The item's size may change too: the quad is set on every update.
    const QRectF bounds = boundingRect();
    qreal left = 0, top = 0, right = 1, bottom = 1;
    if (m_clipSet) {
        const qreal r = windowRatio();
        // Texture coordinates run from 0 to 1: x 100 at ratio 2 in an image 400 pixels wide gives
        // 100 / 400 * 2 = 0.5.
        left = m_clipRect.x() / m_imageWidth * r;
        top = m_clipRect.y() / m_imageHeight * r;
        right = (m_clipRect.x() + m_clipRect.width()) / m_imageWidth * r;
        bottom = (m_clipRect.y() + m_clipRect.height()) / m_imageHeight * r;
    }
    m_clipChanged = false;
    QSGGeometry::TexturedPoint2D* v = node->geometry()->vertexDataAsTexturedPoint2D();
    // The triangle strip needs this order: top left, bottom left, top right, bottom right.
    v[0].set(float(bounds.x()), float(bounds.y()), float(left), float(top));
    v[1].set(float(bounds.x()), float(bounds.y() + bounds.height()), float(left), float(bottom));
    v[2].set(float(bounds.x() + bounds.width()), float(bounds.y()), float(right), float(top));
    v[3].set(float(bounds.x() + bounds.width()), float(bounds.y() + bounds.height()), float(right), float(bottom));
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
