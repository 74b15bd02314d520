/*
 * Holds the lookups by time over a track's points and the refresh of the header's derived fields.
 * Both lookups share one binary search, which needs the points sorted by ascending t. The pointers
 * they return refer into the points list, so adding or clearing points can invalidate them.
 */
#include "project/MouseTrackData.h"

#include <algorithm>
#include <limits>

namespace MouseTrack {

namespace {

// First point whose time is not below t.
QList<MouseTrackPoint>::const_iterator firstNotBefore(const QList<MouseTrackPoint>& points, qint64 t)
{
    return std::lower_bound(points.cbegin(), points.cend(), t,
                            [](const MouseTrackPoint& point, qint64 time) { return point.t < time; });
}

} // namespace

MouseTrackData::MouseTrackData(int screenIndex)
{
    header.screenIndex = quint16(screenIndex);
}

void MouseTrackData::reservePoints(size_t count)
{
    points.reserve(qsizetype(std::min<size_t>(count, size_t(std::numeric_limits<qsizetype>::max()))));
}

const MouseTrackPoint* MouseTrackData::findPointAt(qint64 t) const
{
    if (points.isEmpty())
        return nullptr;
    const auto found = firstNotBefore(points, t);
    if (found == points.cend())
        return &points.last();
    if (found == points.cbegin())
        return &*found;
    // With points at 10 and 20, t = 14 gives distances 4 and 6 and picks the first; t = 15 ties
    // and also picks the first.
    const auto before = found - 1;
    // Distances as unsigned differences, so extreme times cannot overflow.
    const quint64 toBefore = quint64(t) - quint64(before->t);
    const quint64 toFound = quint64(found->t) - quint64(t);
    return toBefore <= toFound ? &*before : &*found;
}

std::pair<const MouseTrackPoint*, const MouseTrackPoint*> MouseTrackData::findBoundingPoints(qint64 t) const
{
    if (points.isEmpty())
        return {nullptr, nullptr};
    if (points.size() == 1)
        return {&points.first(), &points.first()};
    const auto found = firstNotBefore(points, t);
    if (found == points.cbegin())
        return {&points.first(), &points.first()};
    if (found == points.cend())
        return {&points.last(), &points.last()};
    // An exact hit after the first point is returned as the second of the pair: with points at 10
    // and 20, t = 20 gives both.
    return {&*(found - 1), &*found};
}

void MouseTrackData::updateHeaderStats()
{
    // Points at 100 and 350 give a duration of 250; a single point gives 0.
    header.pointCount = qint32(std::min<qsizetype>(points.size(), std::numeric_limits<qint32>::max()));
    // Points of a damaged file may run backwards; a track is never shorter than nothing.
    header.duration = points.isEmpty() ? 0 : std::max<qint64>(0, qint64(quint64(points.last().t) - quint64(points.first().t)));
}

} // namespace MouseTrack
