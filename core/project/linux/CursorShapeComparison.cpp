/*
 * Measures how unlike two cursor pictures are, cheapest tests first. Picture::of() prepares each
 * image once, recording its visible box and its total alpha. distance() then rejects pairs whose
 * boxes or hot spots cannot agree, scales the theme's picture to the bitmap's size, and averages
 * the pixel differences.
 */
#include "project/linux/CursorShapeComparison.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace MouseTrack {

namespace {

// Alpha from 0 to 255: a pixel at 31 is ignored, one at 32 counts as shown.
constexpr int kShownAlpha = 32;

// The largest difference in any one channel, 0 to 255.
int step(QRgb p, QRgb q)
{
    return std::max({std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                     std::abs(qBlue(p) - qBlue(q))});
}

// Outside the image everything is transparent, so callers may probe past the edges. The cast needs
// a 32-bit format, which Picture::of() ensures.
QRgb pixelAt(const QImage& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return 0;
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

bool near(double a, double b, double slack)
{
    return std::abs(a - b) <= slack;
}

} // namespace

CursorShapeComparison::Picture CursorShapeComparison::Picture::of(const QImage& image, const QPoint& hotspot)
{
    Picture picture;
    picture.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    picture.hotspot = hotspot;
    // The box starts inside out; if right is still -1 after the scan, nothing showed and the
    // rectangle stays empty.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < picture.image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.image.constScanLine(y));
        for (int x = 0; x < picture.image.width(); ++x) {
            // Summed before the skip, since faint edge pixels are part of the coverage that gives
            // the scale.
            picture.alphaSum += qAlpha(row[x]);
            if (qAlpha(row[x]) < kShownAlpha)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right >= 0)
        picture.shown = QRect(QPoint(left, top), QPoint(right, bottom));
    return picture;
}

std::optional<double> CursorShapeComparison::distance(const Picture& bitmap, const Picture& theme)
{
    if (bitmap.shown.isEmpty() || theme.shown.isEmpty() || theme.alphaSum <= 0)
        return std::nullopt;
    // Scaling keeps the sum of coverage, so the ratio of the areas gives the scale closely.
    const double scale = std::sqrt(bitmap.alphaSum / theme.alphaSum);
    const QRect& b = bitmap.shown;
    const QRect& t = theme.shown;
    // Two pixels plus a tenth of the longer side: 4.4 for a box of 24 by 20.
    const double slack = 2.0 + 0.1 * std::max(b.width(), b.height());
    if (!near(t.width() * scale, b.width(), slack) || !near(t.height() * scale, b.height(), slack)
        || !near((theme.hotspot.x() - t.x()) * scale, bitmap.hotspot.x() - b.x(), slack)
        || !near((theme.hotspot.y() - t.y()) * scale, bitmap.hotspot.y() - b.y(), slack))
        return std::nullopt;

    QImage scaled = theme.image;
    // Within one percent the picture is used as it is, without the blur of resampling.
    if (std::abs(scale - 1.0) > 0.01)
        scaled = theme.image
                     .scaled(std::max(1, int(std::lround(theme.image.width() * scale))),
                             std::max(1, int(std::lround(theme.image.height() * scale))), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The theme's picture laid on the bitmap hot spot on hot spot: its pixel under (x, y).
    const QPoint offset = bitmap.hotspot
        - QPoint(int(std::lround(theme.hotspot.x() * scale)), int(std::lround(theme.hotspot.y() * scale)));
    // With hot spots at (10, 10) and (4, 4) and a scale of 2, the offset is (2, 2).
    auto themeAt = [&](int x, int y) { return pixelAt(scaled, x - offset.x(), y - offset.y()); };
    // Over the pixels either shows, so that a thin shape is not mostly agreement on nothing.
    qint64 shown = 0;
    for (int y = 0; y < bitmap.image.height(); ++y)
        for (int x = 0; x < bitmap.image.width(); ++x)
            shown += std::max(qAlpha(pixelAt(bitmap.image, x, y)), qAlpha(themeAt(x, y))) >= kShownAlpha;
    if (shown == 0)
        return std::nullopt;
    // Past this sum the pair is further apart than any tolerance asks.
    const double limit = kTolerance * 255.0 * double(shown);
    // For 100 shown pixels the limit is 1147.5. It is tested between rows, so a started row is
    // finished.
    double sum = 0;
    for (int y = 0; y < bitmap.image.height() && sum <= limit; ++y) {
        for (int x = 0; x < bitmap.image.width(); ++x) {
            const QRgb p = pixelAt(bitmap.image, x, y);
            const QRgb q = themeAt(x, y);
            if (std::max(qAlpha(p), qAlpha(q)) < kShownAlpha)
                continue;
            int fromBitmap = 255, fromTheme = 255;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    fromBitmap = std::min(fromBitmap, step(p, themeAt(x + dx, y + dy)));
                    fromTheme = std::min(fromTheme, step(q, pixelAt(bitmap.image, x + dx, y + dy)));
                }
            }
            // The worse direction counts, so a detail present in only one picture is not hidden by
            // a matching neighbour.
            sum += std::max(fromBitmap, fromTheme);
        }
    }
    return sum / (255.0 * double(shown));
}

} // namespace MouseTrack
