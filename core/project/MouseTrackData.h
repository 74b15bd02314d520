#pragma once

#include "project/MouseTrackHeader.h"
#include "project/MouseTrackPoint.h"

#include <QList>

#include <utility>

namespace MouseTrack {

// The pointer's path over one screen: a header and its points in recording order (t never
// decreasing).
class MouseTrackData
{
public:
    explicit MouseTrackData(int screenIndex);

    MouseTrackHeader header;
    QList<MouseTrackPoint> points;

    void addPoint(const MouseTrackPoint& point) { points.append(point); }
    void reservePoints(size_t count);
    // Keeps the reserved room; the header is left as it is.
    void clearPoints() { points.clear(); }

    // The point nearest in time (the earlier on a tie); null without points.
    const MouseTrackPoint* findPointAt(qint64 t) const;
    // The points before and after t; both the first (or both the last) outside the track.
    std::pair<const MouseTrackPoint*, const MouseTrackPoint*> findBoundingPoints(qint64 t) const;

    // pointCount and duration from the points.
    void updateHeaderStats();
};

} // namespace MouseTrack
