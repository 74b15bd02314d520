/*
 * Pins down the pure arithmetic that turns screen and window geometry into capture sizes and
 * screen indices, using literal inputs, so no real display is needed. The index lookups report no
 * match as -1, which callers must check before indexing a list.
 */
#include "capture/CaptureGeometry.h"
#include "capture/ScreenSnapshot.h"

#include <gtest/gtest.h>

TEST(CaptureGeometry, DisplaySizesAreCappedAndEven)
{
    struct Case {
        QSizeF points;
        qreal ratio;
        QSize expected;
    };
    // The first row shows cap and evenness together: 1710x1107 at 2.0 is 3420x2214, scaled by
    // 2160/2214 to about 3336.6x2160, then the width drops to 3336. Odd sizes go down to even, but
    // never below 2.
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
    // 801 * 1.5 is 1201.5, which rounds up to 1202; evenness is not forced on windows.
    EXPECT_EQ(CaptureGeometry::windowCaptureSize({801, 600}, 1.5), QSize(1202, 900));
    EXPECT_EQ(CaptureGeometry::windowCaptureSize({5000, 3000}, 1.0), QSize(5000, 3000));
    // An empty window still yields one pixel each way.
    EXPECT_EQ(CaptureGeometry::windowCaptureSize({0, 0}, 1.0), QSize(1, 1));
    EXPECT_EQ(CaptureGeometry::windowCaptureSize({100, 50}, -1.0), QSize(100, 50));
}

TEST(CaptureGeometry, LargestOverlapPrefersTheFirstOnATie)
{
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
    // Columns 1820 to 2019 put 100 pixels on each screen, so list order decides.
    EXPECT_EQ(CaptureGeometry::largestOverlapIndex(QRect(1820, 100, 200, 100), screens), 0);
    EXPECT_EQ(CaptureGeometry::largestOverlapIndex(QRect(1900, 100, 200, 100), screens), 1);
    EXPECT_EQ(CaptureGeometry::largestOverlapIndex(QRect(5000, 100, 200, 100), screens), -1);
    // An empty rectangle overlaps nothing, even with its corner inside the first screen.
    EXPECT_EQ(CaptureGeometry::largestOverlapIndex(QRect(10, 10, 0, 0), screens), -1);
}

// A portal's display stream is placed by where and how large the desktop says it is, in the
// compositor's coordinates (Qt's times each screen's ratio).
TEST(CaptureGeometry, StreamsFindTheirScreenByPlaceThenSize)
{
    // The third screen's ratio puts its stream at (0, 2160) with size 2560x1440.
    const QList<ScreenSnapshot> screens = {{QStringLiteral("HEADLESS-1"), QRect(0, 0, 1920, 1080), 1.0},
                                           {QStringLiteral("HEADLESS-2"), QRect(1920, 0, 1920, 1080), 1.0},
                                           {QStringLiteral("HEADLESS-3"), QRect(0, 1080, 1280, 720), 2.0}};
    struct Case {
        const char* name;
        std::optional<QPoint> position;
        std::optional<QSize> size;
        int preferred;
        int expected;
    };
    // The preferred index settles equal sizes or missing data; a given place or size that matches
    // nothing yields -1 instead of falling back to it.
    const Case cases[] = {
        {"the place decides", QPoint(1920, 0), QSize(1920, 1080), 0, 1},
        {"the place decides over a size that disagrees", QPoint(1920, 0), QSize(1280, 720), 0, 1},
        {"the ratio counts", QPoint(0, 2160), QSize(2560, 1440), 0, 2},
        {"a size the preferred screen has", std::nullopt, QSize(1920, 1080), 1, 1},
        {"a size only another screen has", std::nullopt, QSize(2560, 1440), 0, 2},
        {"neither: the preferred", std::nullopt, std::nullopt, 1, 1},
        {"a place no screen has", QPoint(7, 7), std::nullopt, 0, -1},
        {"a size no screen has", std::nullopt, QSize(100, 100), 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenSnapshot::indexOfStream(screens, c.position, c.size, c.preferred), c.expected) << c.name;
}
