/*
 * Checks the generated names, random digits, UUIDs and duration texts of StringUtils, using
 * patterns and repeated draws where the output is random and exact texts where it is not.
 */
#include "project/StringUtils.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

// The digit count is held within 1 to 9: 0 and -3 give one digit, 20 gives nine. The prefix "a%2b"
// contains what QString::arg() takes for a place marker and must come out unchanged.
TEST(StringUtils, UniqueNameLimitsDigitsAndKeepsMarkersInPrefix)
{
    struct Case {
        QString prefix;
        int digits;
        QString pattern;
    };
    const Case cases[] = {
        {QStringLiteral("zoom"), 5, QStringLiteral("^zoom_\\d{14}_[1-9]\\d{4}$")},
        {QStringLiteral("zoom"), 0, QStringLiteral("^zoom_\\d{14}_[1-9]$")},
        {QStringLiteral("zoom"), -3, QStringLiteral("^zoom_\\d{14}_[1-9]$")},
        {QStringLiteral("zoom"), 20, QStringLiteral("^zoom_\\d{14}_[1-9]\\d{8}$")},
        {QStringLiteral("a%2b"), 2, QStringLiteral("^a%2b_\\d{14}_[1-9]\\d$")},
    };
    for (const Case& c : cases) {
        const QString name = StringUtils::generateUniqueName(c.prefix, c.digits);
        EXPECT_TRUE(QRegularExpression(c.pattern).match(name).hasMatch())
            << name.toStdString() << " digits " << c.digits;
    }
    // Without a count the name ends in five digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^x_\\d{14}_[1-9]\\d{4}$"))
                    .match(StringUtils::generateUniqueName(QStringLiteral("x")))
                    .hasMatch());
}

TEST(StringUtils, RandomDigitsCoverTheirRangeWithoutLeadingZero)
{
    QSet<QChar> single;
    // With nine equally likely digits, 2000 draws leave practically no chance of one being missed.
    for (int i = 0; i < 2000; ++i) {
        const QString one = StringUtils::generateRandomDigits(1);
        ASSERT_EQ(one.size(), 1);
        ASSERT_NE(one, QStringLiteral("0"));
        single.insert(one.at(0));
        const QString nine = StringUtils::generateRandomDigits(9);
        ASSERT_EQ(nine.size(), 9);
        ASSERT_NE(nine.at(0), QLatin1Char('0'));
    }
    EXPECT_EQ(single.size(), 9); // every digit 1..9 turns up
}

// Lower case and without the braces that QUuid::toString() adds by default.
TEST(StringUtils, UuidForms)
{
    for (int i = 0; i < 50; ++i) {
        const QString uuid = StringUtils::generateUuid();
        ASSERT_TRUE(QRegularExpression(QStringLiteral(
                                           "^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                        .match(uuid)
                        .hasMatch())
            << uuid.toStdString();
        const QString shortId = StringUtils::generateShortUuid();
        ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(shortId).hasMatch());
    }
}

// Milliseconds are cut off, not rounded, so 59999 gives 59 seconds. 3725500 is one hour, two
// minutes and 5.5 seconds, hence 01:02:05. Hours do not wrap at 24 and grow to three digits from
// 360000000 on; negative input counts as zero.
TEST(StringUtils, DurationText)
{
    const std::pair<qint64, const char*> cases[] = {
        {0, "00:00:00"},          {59999, "00:00:59"},           {3600000, "01:00:00"},
        {3725500, "01:02:05"},    {359999999, "99:59:59"},       {360000000, "100:00:00"},
        {-5, "00:00:00"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(StringUtils::formatDurationFromMs(ms), QLatin1String(text)) << ms;
}
