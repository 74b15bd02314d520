#pragma once

#include <QRect>
#include <QSize>

// The sizes a recording of a screen layer is encoded and laid out at: the screen's pixels,
// kept within 3840 x 2160 and even for the encoder, and the canvas of the region recorded.
class RecordingCanvasSize
{
public:
    RecordingCanvasSize() = delete;

    // The screen's logical size times its pixel ratio, scaled down to fit 3840 x 2160, both
    // sides even: the display capture's frame size.
    static QSize encodeSize(const QSize& logicalSize, double devicePixelRatio);
    // The region's own size when it is a valid rectangle, else the encoded size.
    static QSize canvasSize(const QSize& encodeSize, const QRect& sourceRegion);
};
