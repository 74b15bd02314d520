#pragma once

#include <QtGlobal>

// One kept slice, or the cut gap before one, placed on the three time lines (ms).
struct PlaybackClip {
    bool isGap = false;
    double speed = 1.0;
    qint64 timelineStartMs = 0;
    qint64 timelineEndMs = 0;
    qint64 playStartMs = 0;
    qint64 playEndMs = 0;
    qint64 sourceStartMs = 0;
    qint64 sourceEndMs = 0;

    bool operator==(const PlaybackClip&) const = default;
};
