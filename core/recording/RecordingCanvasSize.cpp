#include "recording/RecordingCanvasSize.h"

#include <algorithm>
#include <cmath>

namespace {
int roundHalfAway(double value)
{
    return int(std::lround(value));
}
}

QSize RecordingCanvasSize::encodeSize(const QSize& logicalSize, double devicePixelRatio)
{
    int width = roundHalfAway(logicalSize.width() * devicePixelRatio);
    int height = roundHalfAway(logicalSize.height() * devicePixelRatio);
    if ((width > kMaxWidth || height > kMaxHeight) && width > 0 && height > 0) {
        const double scale = std::min(double(kMaxWidth) / width, double(kMaxHeight) / height);
        width = roundHalfAway(width * scale);
        height = roundHalfAway(height * scale);
    }
    return {width & ~1, height & ~1};
}

QSize RecordingCanvasSize::canvasSize(const QSize& encodeSize, const QRect& sourceRegion)
{
    return sourceRegion.isValid() ? sourceRegion.size() : encodeSize;
}
