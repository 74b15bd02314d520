#pragma once

#include <QJsonObject>
#include <QRect>
#include <QRectF>
#include <QString>

// Tolerant reads of project-file values: a missing key, null or a value of another JSON type
// gives the caller's default, so no single bad value fails a read.
namespace JsonRead {
// A whole number within the 32-bit range, else the default (1.5 gives the default).
int integer(const QJsonObject& object, const QString& key, int fallback);
bool boolean(const QJsonObject& object, const QString& key, bool fallback);
QString string(const QJsonObject& object, const QString& key, const QString& fallback = {});
double number(const QJsonObject& object, const QString& key, double fallback);
// Through a general value conversion: a number or a numeric text; 0 when missing or not convertible.
qint64 int64(const QJsonObject& object, const QString& key);
// {"x", "y", "width", "height"} of numbers, each member 0 when missing.
QRectF rectF(const QJsonValue& value);
QJsonObject toJson(const QRectF& rect);
// {"x", "y", "width", "height"} of integers, each member 0 when missing.
QRect rect(const QJsonValue& value);
QJsonObject toJson(const QRect& rect);
// Reads a start/end pair; an end before its start would give negative lengths downstream,
// so both take their read default 0 and a warning names the element.
void timeSpan(const QJsonObject& object, const QString& startKey, const QString& endKey,
              const QString& what, qint64* start, qint64* end);
}
