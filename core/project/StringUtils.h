#pragma once

#include <QString>

// Stateless makers of identifiers and display texts.
class StringUtils
{
public:
    StringUtils() = delete;

    // prefix_yyyyMMddHHmmss_digits
    static QString generateUniqueName(const QString& prefix);
    static QString generateUniqueName(const QString& prefix, int digits);
    static QString generateTimestamp();
    // count limited to 1..9; the first digit is never 0.
    static QString generateRandomDigits(int count);
    static QString generateUuid();
    static QString generateShortUuid();
    // hh:mm:ss, hours not wrapped.
    static QString formatDurationFromMs(qint64 ms);
};
