#pragma once

#include "project/MouseTrackPoint.h"

namespace MouseTrack {

// Whether a recorded sample is worth keeping after the screen's last kept point: events,
// cursor and visibility changes always; moves only when 8 ms have passed and the pointer
// went 2 pixels, or after 100 ms in any case (a resting pointer leaves ten points a second).
bool keepsTrackPoint(const MouseTrackPoint* lastKept, const MouseTrackPoint& point);

} // namespace MouseTrack
