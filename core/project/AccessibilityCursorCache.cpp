/*
 * Keeps one query result with its place and time, and tells whether it still holds for a given
 * pointer and time. Both methods need nowNs from the same clock.
 */
#include "project/AccessibilityCursorCache.h"

#include <cmath>

namespace MouseTrack {

bool AccessibilityCursorCache::isFreshFor(const std::optional<QPointF>& pointer, qint64 nowNs) const
{
    if (!valid || nowNs - queriedAtNs >= kMaxAgeNs)
        return false;
    if (!hasLocation || !pointer)
        return true;
    // A move of 6 by 5 units is about 7.8 and stays fresh; 6 by 6 is about 8.5 and does not.
    return std::hypot(pointer->x() - location.x(), pointer->y() - location.y()) < kMaxDistance;
}

void AccessibilityCursorCache::store(quint8 newCode, bool newDecided, const std::optional<QPointF>& pointer,
                                     qint64 nowNs)
{
    code = newCode;
    decided = newDecided;
    hasLocation = pointer.has_value();
    location = pointer.value_or(QPointF());
    queriedAtNs = nowNs;
    valid = true;
}

} // namespace MouseTrack
