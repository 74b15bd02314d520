/*
 * Keeps one picture per cursor kind in a map and computes where a sprite lands on the output.
 * load() fills the map, arrow first, because every other kind may lean on it: a kind whose path is
 * empty, equals the arrow's or fails to load gets no entry. imageFor() turns such a gap into the
 * arrow picture, and spriteRect() combines that picture's shape with the hot spot of the kind
 * really drawn.
 */
#include "compose/CursorImageSet.h"

#include "compose/CursorImagePaths.h"
#include "compose/GPUMouseInfo.h"

#include <QDebug>

#include <utility>

bool CursorImageSet::load(const CursorImagePaths& paths)
{
    clear();
    m_styleId = paths.cursorStyleId;
    if (paths.arrowPath.isEmpty()) {
        qWarning() << "[Compositor] 光标路径无效，需设置 arrowPath";
        return false;
    }
    if (!loadKind(Arrow, paths.arrowPath)) {
        qWarning() << "[Compositor] 加载 Arrow 光标失败:" << paths.arrowPath;
        return false;
    }
    const std::pair<quint8, const QString*> others[] = {
        {Pointer, &paths.pointerPath}, {Text, &paths.textPath},         {Wait, &paths.waitPath},
        {Cross, &paths.crossPath},     {SizeNS, &paths.sizeNSPath},     {SizeWE, &paths.sizeWEPath},
        {SizeNWSE, &paths.sizeNWSEPath}, {SizeNESW, &paths.sizeNESWPath},
        {SizeAll, &paths.sizeAllPath}, {No, &paths.noPath},             {Help, &paths.helpPath},
        {Progress, &paths.progressPath}, {OpenHand, &paths.openHandPath},
        {ClosedHand, &paths.closedHandPath},
    };
    for (const auto& [kind, path] : others) {
        const QString& file = path->isEmpty() ? paths.arrowPath : *path;
        // Skipping the arrow's own file leaves the kind out of the map, so it also takes the
        // arrow's hot spot in spriteRect().
        if (file == paths.arrowPath)
            continue;
        if (!loadKind(kind, file))
            qDebug() << "[Compositor] 光标类型" << kind << "加载失败，将使用 Arrow 图片";
    }
    m_loaded = true;
    qDebug() << "[Compositor] 光标加载完成" << m_images.size() << "种";
    return true;
}

void CursorImageSet::clear()
{
    m_images.clear();
    m_loaded = false;
}

bool CursorImageSet::loadKind(quint8 kind, const QString& path)
{
    QImage image(path);
    if (image.isNull()) {
        qWarning() << "[Compositor] 无法加载光标:" << path << "类型" << kind;
        return false;
    }
    m_images.insert(kind, image.convertToFormat(QImage::Format_ARGB32));
    return true;
}

const QImage* CursorImageSet::imageFor(quint8 kind) const
{
    auto it = m_images.constFind(kind);
    // The pointer leads into m_images, so it must not be kept across load() or clear().
    if (it != m_images.constEnd())
        return &it.value();
    it = m_images.constFind(Arrow);
    return it != m_images.constEnd() ? &it.value() : nullptr;
}

QPointF CursorImageSet::hotSpot(quint8 kind) const
{
    // A range test on the enum's numbers: Cross (4) to No (10) are centred, so renumbering Kind
    // changes hot spots.
    if (kind >= Cross && kind <= No)
        return {0.5, 0.5};
    if (kind == Text)
        return {0, 0.5};
    if (kind == Pointer && m_styleId == QLatin1String("000"))
        return {0.428, 0.09};
    return {0, 0};
}

QRectF CursorImageSet::spriteRect(const GPUMouseInfo& mouse, float baseScale,
                                  const QSize& outputSize) const
{
    const QImage* image = imageFor(mouse.cursorType);
    const QSize size = image ? image->size() : QSize();
    const double aspect = size.isValid() && size.height() >= 1
        ? double(size.width()) / size.height() : 1.0;
    // Sprite height in output pixels; the picture's own resolution counts only through its aspect.
    // With both scales 1 a 32x48 picture is 24 high and 16 wide, which on 1920x1080 gives h =
    // 0.0222 and w = 0.0083. Both sides of outputSize are divisors and must not be zero.
    const double e = double(mouse.scale) * 20.0 * baseScale * 1.2;
    const double w = aspect * e / outputSize.width();
    const double h = e / outputSize.height();
    // The kind whose image is drawn decides the hot spot: a missing kind draws the arrow.
    const quint8 drawn = m_images.contains(mouse.cursorType) ? mouse.cursorType : quint8(Arrow);
    const QPointF hot = hotSpot(drawn);
    return QRectF(mouse.x - hot.x() * w, mouse.y - hot.y() * h, w, h);
}
