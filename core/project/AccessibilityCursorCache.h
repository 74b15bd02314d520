#pragma once

#include <QPointF>
#include <QtGlobal>

#include <optional>

namespace MouseTrack {

// The outcome of the last expensive cursor query, reused while the pointer stays near the
// same place for a short time. The caller guards it with its own lock.
struct AccessibilityCursorCache
{
    static constexpr qint64 kMaxAgeNs = 100'000'000;
    static constexpr double kMaxDistance = 8.0;

    quint8 code = 0;
    bool decided = false;
    QPointF location;
    qint64 queriedAtNs = 0;
    bool hasLocation = false;
    bool valid = false;

    // Younger than 100 ms and less than 8 units away (a query without a place counts as
    // not moved).
    bool isFreshFor(const std::optional<QPointF>& pointer, qint64 nowNs) const;
    void store(quint8 newCode, bool newDecided, const std::optional<QPointF>& pointer, qint64 nowNs);
};

} // namespace MouseTrack
