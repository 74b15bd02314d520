/*
 * Turns sizes in points into pixel sizes for captures and picks the screen a rectangle lies on
 * most. The functions are pure and keep no state. Display sizes pass through rounding, the cap and
 * then evenSize(); window sizes are only rounded and kept at 1 or more.
 */
#include "capture/CaptureGeometry.h"

#include <algorithm>
#include <cmath>

namespace CaptureGeometry {
namespace {
// Halves round away from zero.
int roundHalfAway(double value)
{
    return int(std::lround(value));
}

int evenAtLeastTwo(int value)
{
    // Clearing the lowest bit rounds down to even: 1607 gives 1606, while 1 gives 0 and is raised
    // to 2.
    const int even = value & ~1;
    return even < 3 ? 2 : even;
}

qreal usableRatio(qreal ratio)
{
    // A zero, negative or NaN ratio fails the comparison and counts as 1.
    return ratio > 0 ? ratio : 1.0;
}
}

QSize displayCaptureSize(const QSizeF& points, qreal ratio)
{
    const qreal r = usableRatio(ratio);
    int width = roundHalfAway(points.width() * r);
    int height = roundHalfAway(points.height() * r);
    if (width > kMaxCaptureWidth || height > kMaxCaptureHeight) {
        // The smaller factor keeps the proportions: 5160 x 2160 scales by 3840 / 5160 to 3840 x
        // 1607, and evenSize() then makes it 3840 x 1606.
        const double scale = std::min(double(kMaxCaptureWidth) / width, double(kMaxCaptureHeight) / height);
        width = roundHalfAway(width * scale);
        height = roundHalfAway(height * scale);
    }
    return evenSize(QSize(width, height));
}

QSize evenSize(const QSize& size)
{
    return QSize(evenAtLeastTwo(size.width()), evenAtLeastTwo(size.height()));
}

QSize windowCaptureSize(const QSizeF& points, qreal ratio)
{
    const qreal r = usableRatio(ratio);
    return QSize(std::max(1, roundHalfAway(points.width() * r)),
                 std::max(1, roundHalfAway(points.height() * r)));
}

int largestOverlapIndex(const QRect& rect, const QList<QRect>& screens)
{
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect overlap = rect.intersected(screens.at(i));
        // Widened before multiplying, so the product is not computed in int.
        const qint64 area = qint64(overlap.width()) * overlap.height();
        // Strictly greater, so a tie keeps the earlier screen and an empty overlap is not chosen.
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return best;
}
}
