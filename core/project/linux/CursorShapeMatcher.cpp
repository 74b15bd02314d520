/*
 * Answers from a table of known serials and fills it in the background. code() never waits for a
 * comparison: an unknown serial is marked pending, queued, and answered on a later call.
 */
#include "project/linux/CursorShapeMatcher.h"

#include "project/MouseTrackCodes.h"
#include "project/linux/CursorShapeComparison.h"

#include <QDebug>


namespace MouseTrack {

CursorShapeMatcher::CursorShapeMatcher(QByteArray theme)
    : m_theme(std::move(theme))
    , m_queue(QStringLiteral("CursorShapes"))
{
}

std::optional<int> CursorShapeMatcher::code(const StreamCursor::Shape& shape)
{
    std::lock_guard lock(m_mutex);
    const auto known = m_codes.find(shape.serial);
    if (known != m_codes.end())
        return known->second;
    if (m_pending.count(shape.serial))
        return std::nullopt;
    // Marked before queuing, so repeated questions do not queue the same shape again.
    m_pending.insert(shape.serial);
    m_queue.async([this, shape] {
        // Runs without the lock, so that callers of code() are not held up.
        const int code = match(m_theme, shape.image, shape.hotspot);
        qDebug() << "[Mouse][Wayland] 光标形状" << shape.serial << shape.image.size() << "->" << cursorTypeName(code);
        std::lock_guard lock(m_mutex);
        // At 1024 entries all are dropped; a serial seen again is simply matched anew.
        if (m_codes.size() >= kMaxRemembered)
            m_codes.clear();
        m_codes.emplace(shape.serial, code);
        m_pending.erase(shape.serial);
    });
    return std::nullopt;
}

int CursorShapeMatcher::match(CursorThemeShapes& theme, const QImage& image, const QPoint& hotspot)
{
    // Larger than any cursor: not worth the comparisons.
    if (image.isNull() || image.width() > kLargestBitmap || image.height() > kLargestBitmap)
        return CursorType_Custom;
    const CursorShapeComparison::Picture bitmap = CursorShapeComparison::Picture::of(image, hotspot);
    // Starting at the tolerance makes it the cutoff; the equality test below still admits a
    // distance of exactly 0.045.
    double best = CursorShapeComparison::kTolerance;
    int code = CursorType_Custom;
    for (const CursorThemeShapes::Shape& shape : theme.shapes()) {
        const std::optional<double> distance = CursorShapeComparison::distance(bitmap, shape.picture);
        // The first of equally near pictures: the table lists the usual name of a shape first.
        if (distance && (*distance < best || (*distance == best && code == CursorType_Custom))) {
            code = shape.code;
            best = *distance;
        }
    }
    return code;
}

} // namespace MouseTrack
