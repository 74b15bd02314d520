#pragma once

#include <QJsonObject>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

// Tolerant reads of project-file values: a missing key, null or a value of another JSON type
// gives the caller's default, so no single bad value fails a read. Numbers are checked where
// they are read: one that is not finite or lies outside the range later arithmetic can hold
// gives the default too, and is counted for the file's warning (ReadWarnings).
namespace JsonRead {
// Coordinates and sizes stay within this, so sums and products of a few stay in range.
constexpr int kMaxCoordinate = 1 << 24;
// Times and lengths on a recording's clock, in ms (about 35 years).
constexpr qint64 kMaxTimeMs = qint64(1) << 40;
// Wall-clock times, in ms since 1970 (up to the year 6429).
constexpr qint64 kMaxWallClockMs = qint64(1) << 47;

// A whole number within the 32-bit range, else the default (1.5 gives the default).
int integer(const QJsonObject& object, const QString& key, int fallback);
// A whole number within -kMaxCoordinate .. kMaxCoordinate, else the default.
int coordinate(const QJsonObject& object, const QString& key, int fallback);
bool boolean(const QJsonObject& object, const QString& key, bool fallback);
QString string(const QJsonObject& object, const QString& key, const QString& fallback = {});
// A number within -kMaxCoordinate .. kMaxCoordinate, else the default.
double number(const QJsonObject& object, const QString& key, double fallback);
// Through a general value conversion: a number or a numeric text; 0 when missing, not
// convertible, or outside 0 .. kMaxTimeMs.
qint64 time(const QJsonObject& object, const QString& key);
// The same for a wall-clock time: 0 outside 0 .. kMaxWallClockMs.
qint64 wallClock(const QJsonObject& object, const QString& key);
// {"x", "y", "width", "height"} of numbers, each member 0 when missing or out of range.
QRectF rectF(const QJsonValue& value);
QJsonObject toJson(const QRectF& rect);
// {"x", "y", "width", "height"} of integers, each member 0 when missing or out of range.
QRect rect(const QJsonValue& value);
QJsonObject toJson(const QRect& rect);
// {"width", "height"} of integers, each 0 when missing or out of range.
QSize size(const QJsonValue& value);
// Reads a start/end pair; an end before its start would give negative lengths downstream,
// so both take their read default 0 and a warning names the element.
void timeSpan(const QJsonObject& object, const QString& startKey, const QString& endKey,
              const QString& what, qint64* start, qint64* end);
}
