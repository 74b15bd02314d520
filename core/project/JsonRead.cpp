/*
 * Reads single values out of a JSON object, giving a fallback where the type does not fit. Numeric
 * readers also check the range before converting, and report a number beyond it through replace(),
 * which passes the key to ReadWarnings. The rectangle, size and time-span readers are built from
 * these, so one bad member does not spoil its neighbours.
 */
#include "project/JsonRead.h"

#include "project/ReadWarnings.h"

#include <QDebug>
#include <QJsonValue>
#include <QVariant>

#include <cmath>

namespace JsonRead {

namespace {
// A number the file holds that the reader cannot take.
template<typename T>
T replace(const QString& key, T fallback)
{
    ReadWarnings::replaced(key);
    return fallback;
}
}

// The range test is negated so that NaN, which fails every comparison, is replaced too. The lowest
// int needs its own test because its magnitude is one above 2147483647. A fraction in range
// reaches toInt(), which gives the fallback without a report.
int integer(const QJsonObject& object, const QString& key, int fallback)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return fallback;
    const double d = value.toDouble();
    // Whole numbers outside the range, and fractions, keep the default as they always did;
    // only the first is a damaged value.
    if (!(std::abs(d) <= 2147483647.0) && d != -2147483648.0)
        return replace(key, fallback);
    return value.toInt(fallback);
}

// 16777216 is accepted, while 16777217 is replaced and reported.
int coordinate(const QJsonObject& object, const QString& key, int fallback)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return fallback;
    if (!(std::abs(value.toDouble()) <= kMaxCoordinate))
        return replace(key, fallback);
    return value.toInt(fallback);
}

bool boolean(const QJsonObject& object, const QString& key, bool fallback)
{
    return object.value(key).toBool(fallback);
}

QString string(const QJsonObject& object, const QString& key, const QString& fallback)
{
    return object.value(key).toString(fallback);
}

// Unlike coordinate(), this keeps fractions: 1.5 stays 1.5.
double number(const QJsonObject& object, const QString& key, double fallback)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return fallback;
    const double d = value.toDouble();
    if (!(std::abs(d) <= kMaxCoordinate))
        return replace(key, fallback);
    return d;
}

namespace {
// Takes numbers and numeric text, so "1500" gives 1500. The first check covers only JSON doubles;
// the second catches negatives and text above the limit. Text that is no number converts to 0 and
// is not reported.
qint64 milliseconds(const QJsonObject& object, const QString& key, qint64 highest)
{
    const QJsonValue value = object.value(key);
    // A double outside the 64-bit range has no defined conversion.
    if (value.isDouble() && !(std::abs(value.toDouble()) <= double(highest)))
        return replace<qint64>(key, 0);
    const qint64 ms = value.toVariant().toLongLong();
    if (ms < 0 || ms > highest)
        return replace<qint64>(key, 0);
    return ms;
}
}

qint64 time(const QJsonObject& object, const QString& key)
{
    return milliseconds(object, key, kMaxTimeMs);
}

qint64 wallClock(const QJsonObject& object, const QString& key)
{
    return milliseconds(object, key, kMaxWallClockMs);
}

// A value that is not an object becomes an empty one, so the result is a rectangle of zeros.
QRectF rectF(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    return QRectF(number(o, QStringLiteral("x"), 0), number(o, QStringLiteral("y"), 0),
                  number(o, QStringLiteral("width"), 0), number(o, QStringLiteral("height"), 0));
}

QJsonObject toJson(const QRectF& rect)
{
    return {{QStringLiteral("x"), rect.x()},
            {QStringLiteral("y"), rect.y()},
            {QStringLiteral("width"), rect.width()},
            {QStringLiteral("height"), rect.height()}};
}

QRect rect(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    return QRect(coordinate(o, QStringLiteral("x"), 0), coordinate(o, QStringLiteral("y"), 0),
                 coordinate(o, QStringLiteral("width"), 0), coordinate(o, QStringLiteral("height"), 0));
}

QJsonObject toJson(const QRect& rect)
{
    return {{QStringLiteral("x"), rect.x()},
            {QStringLiteral("y"), rect.y()},
            {QStringLiteral("width"), rect.width()},
            {QStringLiteral("height"), rect.height()}};
}

QSize size(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    return QSize(coordinate(o, QStringLiteral("width"), 0), coordinate(o, QStringLiteral("height"), 0));
}

// Both pointers must be valid, as they are written unconditionally. Equal times are kept as an
// empty span. A start of 500 with a missing end reads as 500 and 0, so both become 0.
void timeSpan(const QJsonObject& object, const QString& startKey, const QString& endKey,
              const QString& what, qint64* start, qint64* end)
{
    *start = time(object, startKey);
    *end = time(object, endKey);
    if (*end < *start) {
        // Logged before the reset so that the warning shows the values as read.
        qWarning() << "工程文件中的时间段结束早于开始，已改用默认值:" << what << *start << *end;
        *start = 0;
        *end = 0;
    }
}

} // namespace JsonRead
