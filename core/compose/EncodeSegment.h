#pragma once

#include <QtGlobal>

// One kept slice of the timeline as output frames.
struct EncodeSegment {
    qint64 startFrame = 0; // first output frame index
    qint64 endFrame = 0; // last output frame index, inclusive
    qint64 durationMs = 0; // output length of the slice
    double speed = 1.0;
    qint64 sourceStartMs = 0;
    qint64 sourceEndMs = 0; // where the slice's source ends: nothing after it is heard
};
