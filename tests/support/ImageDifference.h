#pragma once

#include <QImage>
#include <QRect>

// How far a picture is from its reference: rasterisers differ by a level or two between
// processors, and text edges by a little more, so pictures are compared within a tolerance.
struct ImageDifference {
    int comparedPixels = 0;
    int differingPixels = 0; // pixels whose largest channel step exceeds the tolerance
    int largestStep = 0;

    // Both pictures must have the same size; pixels inside skip are not compared.
    static ImageDifference compare(const QImage& actual, const QImage& reference, const QRect& skip, int tolerance);
};
