#include "recording/RecordingCanvasSize.h"

#include "capture/CaptureGeometry.h"

QSize RecordingCanvasSize::encodeSize(const QSize& logicalSize, double devicePixelRatio)
{
    // The size the display capture delivers, so its frames go to the encoder unscaled.
    return CaptureGeometry::displayCaptureSize(logicalSize, devicePixelRatio);
}

QSize RecordingCanvasSize::canvasSize(const QSize& encodeSize, const QRect& sourceRegion)
{
    return sourceRegion.isValid() ? sourceRegion.size() : encodeSize;
}
