#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <optional>

namespace MouseTrack {

// How far apart two cursor pictures are, for telling a stream's cursor bitmap by the theme's
// pictures. The theme's picture is scaled by the ratio of the two shapes' areas (another
// scale of the same shape: a monitor's scale) and laid on the bitmap hot spot on hot spot, so
// a bitmap with a margin around its shape compares as well; each pixel is compared with the
// nearest matching one a pixel around, so that scaling's half-pixel shifts do not count.
class CursorShapeComparison
{
public:
    struct Picture
    {
        QImage image; // ARGB32, premultiplied
        QPoint hotspot;
        QRect shown; // the pixels that show (a faint anti-aliased edge does not)
        double alphaSum = 0;

        static Picture of(const QImage& image, const QPoint& hotspot);
    };

    // Mean difference of the pixels either shows, 0 (equal) to 1, exact up to the tolerance
    // (beyond it, some value beyond it); nothing when the two cannot be one shape (proportions
    // or hot spots too far apart, or nothing shown).
    static std::optional<double> distance(const Picture& bitmap, const Picture& theme);
    // A bitmap within this distance of a theme picture is that shape.
    static constexpr double kTolerance = 0.045;
};

} // namespace MouseTrack
