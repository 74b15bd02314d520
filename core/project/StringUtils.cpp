/*
 * Makes names and ids from the clock, random numbers and UUIDs, and turns durations into text. A
 * unique name joins the prefix, the local time to the second and random digits, so two names with
 * one prefix made in the same second differ only by those digits.
 */
#include "project/StringUtils.h"

#include <QDateTime>
#include <QRandomGenerator64>
#include <QUuid>

#include <algorithm>

namespace {
// Nine is the most a quint32 allows here: 10^9 fits, 10^10 does not.
int limitDigits(int count)
{
    return std::clamp(count, 1, 9);
}
} // namespace

QString StringUtils::generateUniqueName(const QString& prefix)
{
    return generateUniqueName(prefix, 5);
}

QString StringUtils::generateUniqueName(const QString& prefix, int digits)
{
    // One substitution, so markers inside the prefix stay as they are.
    return QStringLiteral("%1_%2_%3")
        .arg(prefix, generateTimestamp(), generateRandomDigits(limitDigits(digits)));
}

QString StringUtils::generateTimestamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString StringUtils::generateRandomDigits(int count)
{
    const int n = limitDigits(count);
    quint32 highest = 1;
    for (int i = 0; i < n; ++i)
        highest *= 10;
    const quint32 lowest = n == 1 ? 1 : highest / 10;
    // The upper bound is exclusive: for n = 3 the range is 100 to 999.
    const quint32 value = QRandomGenerator64::global()->bounded(lowest, highest);
    return QStringLiteral("%1").arg(value, n, 10, QLatin1Char('0'));
}

QString StringUtils::generateUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString StringUtils::generateShortUuid()
{
    // Id128 has no hyphens, so all eight characters are hex digits.
    return QUuid::createUuid().toString(QUuid::Id128).left(8);
}

QString StringUtils::formatDurationFromMs(qint64 ms)
{
    const qint64 total = std::max<qint64>(ms, 0);
    const qint64 hours = total / 3600000;
    // For 3725000 ms: 3725 s, less the full hour 125 s, gives 2 minutes, hence 01:02:05. Negative
    // input gives 00:00:00.
    const qint64 minutes = (total / 1000 % 3600) / 60;
    const qint64 seconds = total / 1000 % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}
