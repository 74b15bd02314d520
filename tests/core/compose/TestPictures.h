#pragma once

#include "capture/PixelBuffer.h"
#include "capture/PixelBufferRef.h"

#include <QImage>
#include <QString>

// Source pictures for composition tests: one smooth pattern with hard checker edges, made in
// BGRA and converted to NV12 or I420 by the test itself.
namespace TestPictures {

struct Rgb {
    int r, g, b;
};

Rgb patternAt(int x, int y, int width, int height);
// A buffer of bufferWidth x bufferHeight whose first height rows hold the pattern of
// width x height and whose rows below are magenta.
PixelBufferRef make(PixelBuffer::Format format, int width, int height, int bufferHeight = 0,
                    bool bt601 = false);
// How many pixels differ by more than tolerance in any channel, and the largest difference.
struct Difference {
    int pixels = 0;
    int largest = 0;
    QString firstAt;
};
Difference compare(const QImage& a, const QImage& b, int tolerance);
// Where pictures are written for a person to look at (the build folder), or empty.
QString sceneFolder();

} // namespace TestPictures
