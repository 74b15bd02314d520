#pragma once

#include <QJsonValue>

#include <cmath>
#include <limits>
#include <optional>

// Tolerant readers of the numbers in a track's JSON form: a value of another type, or one
// that does not fit, takes the caller's default instead of failing the read.
namespace MouseTrack::JsonValues {

// A whole number that fits 64 bits, else nothing.
inline std::optional<qint64> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    constexpr qint64 kNotWhole = std::numeric_limits<qint64>::min();
    const qint64 whole = value.toInteger(kNotWhole);
    if (whole == kNotWhole && value.toDouble() != double(kNotWhole))
        return std::nullopt;
    return whole;
}

// An integer of type T; out of range or not whole gives the default.
template<typename T>
T integer(const QJsonValue& value, T defaultValue)
{
    const std::optional<qint64> whole = wholeNumber(value);
    if (!whole || *whole < qint64(std::numeric_limits<T>::min())
        || *whole > qint64(std::numeric_limits<T>::max()))
        return defaultValue;
    return T(*whole);
}

// An integer whose low 16 bits are kept; not whole gives 0.
inline qint16 low16Bits(const QJsonValue& value)
{
    const std::optional<qint64> whole = wholeNumber(value);
    return whole ? qint16(quint16(quint64(*whole) & 0xFFFFu)) : qint16(0);
}

// Any number, cut toward zero (and held to the 64-bit range); not a number gives 0.
inline qint64 truncatedNumber(const QJsonValue& value)
{
    if (const std::optional<qint64> whole = wholeNumber(value))
        return *whole;
    if (!value.isDouble())
        return 0;
    const double d = std::trunc(value.toDouble());
    if (!(d > -9.2233720368547758e18))
        return std::numeric_limits<qint64>::min();
    if (!(d < 9.2233720368547758e18))
        return std::numeric_limits<qint64>::max();
    return qint64(d);
}

} // namespace MouseTrack::JsonValues
