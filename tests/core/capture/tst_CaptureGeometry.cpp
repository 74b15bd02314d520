/*
 * Checks how sizes in points become capture sizes in pixels, and which screen a window belongs to.
 */
#include "capture/CaptureGeometry.h"

#include <gtest/gtest.h>

TEST(CaptureGeometry, DisplaySizesAreCappedAndEven)
{
    struct Case {
        QSizeF points;
        qreal ratio;
        QSize expected;
    };
    // 1710x1107 at ratio 2 is 3420x2214. Scaling by 2160/2214 to fit 3840x2160 gives 3336.6x2160,
    // and rounding down to even gives 3336. The smallest result is 2x2.
    const Case cases[] = {
        {{1710, 1107}, 2.0, {3336, 2160}},
        {{2560, 1440}, 2.0, {3840, 2160}},
        {{1683, 947}, 1.0, {1682, 946}},
        {{1920, 1080}, 1.0, {1920, 1080}},
        {{5120, 2880}, 1.0, {3840, 2160}},
        {{1, 1}, 1.0, {2, 2}},
        {{1920, 1080}, 0.0, {1920, 1080}}, // no usable ratio counts as 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptureGeometry::displayCaptureSize(c.points, c.ratio), c.expected) << c.points.width() << "x" << c.points.height();
}

TEST(CaptureGeometry, WindowSizesRoundHalvesUpWithoutCap)
{
    EXPECT_EQ(CaptureGeometry::windowCaptureSize({800, 600}, 2.0), QSize(1600, 1200));
    // 801 * 1.5 = 1201.5 rounds up to 1202. Below, an empty window still gives 1x1, and a negative
    // ratio counts as 1.
    EXPECT_EQ(CaptureGeometry::windowCaptureSize({801, 600}, 1.5), QSize(1202, 900));
    EXPECT_EQ(CaptureGeometry::windowCaptureSize({5000, 3000}, 1.0), QSize(5000, 3000));
    EXPECT_EQ(CaptureGeometry::windowCaptureSize({0, 0}, 1.0), QSize(1, 1));
    EXPECT_EQ(CaptureGeometry::windowCaptureSize({100, 50}, -1.0), QSize(100, 50));
}

TEST(CaptureGeometry, LargestOverlapPrefersTheFirstOnATie)
{
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
    // Each screen holds 100 columns, so the first wins; at x = 1900 the split is 20 to 180.
    EXPECT_EQ(CaptureGeometry::largestOverlapIndex(QRect(1820, 100, 200, 100), screens), 0);
    EXPECT_EQ(CaptureGeometry::largestOverlapIndex(QRect(1900, 100, 200, 100), screens), 1);
    EXPECT_EQ(CaptureGeometry::largestOverlapIndex(QRect(5000, 100, 200, 100), screens), -1);
    EXPECT_EQ(CaptureGeometry::largestOverlapIndex(QRect(10, 10, 0, 0), screens), -1);
}
