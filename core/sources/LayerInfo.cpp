/*
 * Implements the change-signalling setters of a layer record and the conversion of a layer id into
 * a file name stem. Most setters hand the field to assign or assignFuzzy, which store a differing
 * value and return true, and then emit their signal. The signal thus comes after the store, and
 * setting an equal value stays silent. The corner radius has its own path because it is also
 * clamped.
 */
#include "sources/LayerInfo.h"

#include <QCryptographicHash>
#include <QQmlEngine>

namespace {

// Returns true only if the field changed, which callers use as the condition for emitting. What
// counts as equal is decided by the type's own operator.
template <typename T>
bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// The tolerance of qFuzzyCompare is relative to the smaller value. Near 1 a difference of about
// 1e-12 is ignored, but against 0 only 0 itself counts as equal, so leaving 0 by any amount is
// stored and signalled.
bool assignFuzzy(double& field, double value)
{
    if (qFuzzyCompare(field, value))
        return false;
    field = value;
    return true;
}

// Characters that a path or a common file system would read as something other than a name.
bool isUnsafeInFileName(QChar c)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    return c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c);
}

// Leaves room for a suffix within the 255-byte name limit of the usual file systems.
constexpr int kMaxStemBytes = 200;

} // namespace

LayerInfo::LayerInfo(const QString& layerId, LayerType layerType)
    : m_layerId(layerId)
    , m_layerType(layerType)
{
    // QML borrows records through the list's look-ups; it must never collect them.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

// Replaces refused characters, then guards the start, then limits the length. For example "a/b:c"
// becomes "a_b_c".
QString LayerInfo::fileStemOf(const QString& layerId)
{
    QString stem = layerId;
    for (QChar& c : stem) {
        if (isUnsafeInFileName(c))
            c = QLatin1Char('_');
    }
    // Keeps the stem from being empty or starting with a dot, so ".." cannot come out as a
    // directory name: it becomes "_..".
    if (stem.isEmpty() || stem.startsWith(QLatin1Char('.')))
        stem.prepend(QLatin1Char('_'));
    // The limit is counted in UTF-8 bytes, not characters: 80 characters of three bytes each make
    // 240 and have to be shortened.
    if (stem.toUtf8().size() <= kMaxStemBytes)
        return stem;

    // The digest is taken from the untouched id, not the stem, so it also depends on the
    // characters that were replaced or are cut off.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(layerId.toUtf8(), QCryptographicHash::Md5).toHex().left(12));
    // 200 less 12 digest digits and the tilde leaves 187 bytes. Of three-byte characters 62 fit,
    // with 186 bytes; a 63rd would need 189 and ends the loop.
    const int budget = kMaxStemBytes - digest.size() - 1;
    QString head;
    for (qsizetype i = 0; i < stem.size();) {
        // A surrogate pair is moved as one unit, because cutting between its halves would leave
        // half a character that has no UTF-8 form.
        const qsizetype step = stem.at(i).isHighSurrogate() && i + 1 < stem.size() ? 2 : 1;
        const QString next = stem.mid(i, step);
        if (head.toUtf8().size() + next.toUtf8().size() > budget)
            break;
        head += next;
        i += step;
    }
    return head + QLatin1Char('~') + digest;
}

void LayerInfo::setLayerId(const QString& layerId)
{
    if (assign(m_layerId, layerId))
        emit layerIdChanged();
}

void LayerInfo::setLayerType(LayerType layerType)
{
    if (assign(m_layerType, layerType))
        emit layerTypeChanged();
}

void LayerInfo::setLayerName(const QString& layerName)
{
    if (assign(m_layerName, layerName))
        emit layerNameChanged();
}

void LayerInfo::setIsVisible(bool isVisible)
{
    if (assign(m_isVisible, isVisible))
        emit isVisibleChanged();
}

void LayerInfo::setOpacity(double opacity)
{
    if (assignFuzzy(m_opacity, opacity))
        emit opacityChanged();
}

void LayerInfo::setZIndex(int zIndex)
{
    if (assign(m_zIndex, zIndex))
        emit zIndexChanged();
}

void LayerInfo::setVideoSize(const QSize& videoSize)
{
    if (assign(m_videoSize, videoSize))
        emit videoSizeChanged();
}

void LayerInfo::setGeometry(const QRectF& geometry)
{
    // QRectF compares coordinates approximately, so a shift within rounding error is neither
    // stored nor signalled.
    if (assign(m_geometry, geometry))
        emit geometryChanged();
}

void LayerInfo::setAnchor(const QPointF& anchor)
{
    if (assign(m_anchor, anchor))
        emit anchorChanged();
}

void LayerInfo::setRotation(double rotation)
{
    // The angle is not wrapped: 370 is stored as 370 and differs from 10.
    if (assignFuzzy(m_rotation, rotation))
        emit rotationChanged();
}

void LayerInfo::setCornerRadius(double cornerRadius)
{
    // The request is compared before clamping, so asking for 1.5 twice signals twice.
    if (qFuzzyCompare(m_cornerRadius, cornerRadius))
        return;
    // Limits the value to 0 to 1: 1.5 becomes 1.0 and -0.2 becomes 0.0. NaN fails both comparisons
    // and also ends as 0.0.
    m_cornerRadius = cornerRadius > 1 ? 1.0 : (cornerRadius > 0 ? cornerRadius : 0.0);
    emit cornerRadiusChanged();
}

void LayerInfo::setScreenIndex(int screenIndex)
{
    if (assign(m_screenIndex, screenIndex))
        emit screenIndexChanged();
}

void LayerInfo::setCameraIndex(int cameraIndex)
{
    if (assign(m_cameraIndex, cameraIndex))
        emit cameraIndexChanged();
}

void LayerInfo::setImagePath(const QString& imagePath)
{
    if (assign(m_imagePath, imagePath))
        emit imagePathChanged();
}

void LayerInfo::setBackgroundType(int backgroundType)
{
    if (assign(m_backgroundType, backgroundType))
        emit backgroundTypeChanged();
}

void LayerInfo::setBackgroundId(const QString& backgroundId)
{
    if (assign(m_backgroundId, backgroundId))
        emit backgroundIdChanged();
}

void LayerInfo::setBackgroundColor(const QString& backgroundColor)
{
    if (assign(m_backgroundColor, backgroundColor))
        emit backgroundColorChanged();
}

void LayerInfo::setWindowHwnd(qlonglong windowHwnd)
{
    if (assign(m_windowHwnd, windowHwnd))
        emit windowHwndChanged();
}

void LayerInfo::setSourceRegion(const QRect& sourceRegion)
{
    // QRect holds whole numbers and compares them exactly, so a move by a single unit is
    // signalled.
    if (assign(m_sourceRegion, sourceRegion))
        emit sourceRegionChanged();
}

void LayerInfo::setWindowName(const QString& windowName)
{
    if (assign(m_windowName, windowName))
        emit windowNameChanged();
}
