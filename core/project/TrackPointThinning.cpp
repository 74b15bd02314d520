/*
 * Thins recorded pointer samples by comparing each with the last one kept.
 */
#include "project/TrackPointThinning.h"

#include <cmath>

namespace MouseTrack {

bool keepsTrackPoint(const MouseTrackPoint* lastKept, const MouseTrackPoint& point)
{
    // The null test must stay ahead of the cursor and flag tests, which read lastKept.
    if (point.eventType != MouseEvent_Move || !lastKept || point.cursorType != lastKept->cursorType
        || (point.flags & MouseTrackPoint::kFlagVisible) != (lastKept->flags & MouseTrackPoint::kFlagVisible))
        return true;
    const qint64 dt = point.t - lastKept->t;
    if (dt < 8)
        return false;
    if (dt >= 100)
        return true;
    return std::hypot(double(point.x) - lastKept->x, double(point.y) - lastKept->y) >= 2.0;
}

} // namespace MouseTrack
