/*
 * Measures how far one picture is from another, taking at each pixel of the reference the largest
 * of its three colour channel differences.
 */
#include "ImageDifference.h"

#include <algorithm>
#include <cstdlib>

ImageDifference ImageDifference::compare(const QImage& actual, const QImage& reference, const QRect& skip,
                                         int tolerance)
{
    ImageDifference d;
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage r = reference.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < r.height(); ++y) {
        for (int x = 0; x < r.width(); ++x) {
            if (skip.contains(x, y))
                continue;
            const QRgb p = a.pixel(x, y), q = r.pixel(x, y);
            // Steps of 2, 5 and 0 in red, green and blue give 5: at tolerance 5 the pixel still
            // matches, at 4 it counts as differing.
            const int step = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            ++d.comparedPixels;
            d.largestStep = std::max(d.largestStep, step);
            if (step > tolerance)
                ++d.differingPixels;
        }
    }
    return d;
}
