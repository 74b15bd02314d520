// Where the recording bar and the border wait when the recording holds the program's own
// windows: beside a region on its screen, on another screen than a recorded display, in the
// picture only where nothing is left; and as before where the capture leaves them out anyway.
#include "recording/RecordingBarPlacement.h"

#include <gtest/gtest.h>

#include <optional>

namespace {
// Two 1920 x 1080 displays side by side, left one first. QRect's right edge is inclusive, so kLeft
// ends at x = 1919 and kRight starts at 1920: they touch without intersecting, and a bar on one
// display counts as clear of an area that fills the other.
const QSize kBar(439, 116);
const QRect kLeft(0, 0, 1920, 1080);
const QRect kRight(1920, 0, 1920, 1080);
constexpr int kGap = RecordingBarPlacement::kGap;

// A Place carries just the top left corner; the size has to be the kBar that was handed to
// place(), or the overlap checks measure another rectangle.
QRect barAt(const RecordingBarPlacement::Place& place)
{
    return QRect(place.topLeft, kBar);
}
}

TEST(RecordingBarPlacement, EachCase)
{
    // Ends at x = 1000 + 920 = 1920 and y = 500 + 580 = 1080, flush with the bottom right of
    // kLeft. The bar centred above it starts at x = 1000 + 481 / 2 = 1240, the half rounded down.
    const QRect overTheCorner(1000, 500, 920, 580);
    // Both corners come from the class under test, so the table pins which display is chosen, not
    // where on it the corner lies.
    const QPoint leftCorner = RecordingBarPlacement::corner(kLeft, kBar);
    const QPoint rightCorner = RecordingBarPlacement::corner(kRight, kBar);
    const struct
    {
        const char* name;
        QList<QRect> screens;
        QRect area;
        bool ownWindowsRecorded;
        bool placed;
        bool inPicture;
        std::optional<QPoint> topLeft; // else: on the area's screen, clear of the area
    } cases[] = {
        {"the capture leaves our windows out", {kLeft, kRight}, kLeft, false, false, false, std::nullopt},
        {"a window the desktop streams alone", {kLeft}, QRect(), true, false, false, std::nullopt},
        {"the left display of two", {kLeft, kRight}, kLeft, true, true, false, rightCorner},
        {"the right display of two", {kLeft, kRight}, kRight, true, true, false, leftCorner},
        {"a region clear of the corner", {kLeft, kRight}, QRect(300, 200, 800, 500), true, true, false, leftCorner},
        {"a region over the corner: above it", {kLeft, kRight}, overTheCorner, true, true, false,
         QPoint(1000 + (920 - 439) / 2, 500 - kGap - 116)},
        {"a region over the corner of the right screen", {kLeft, kRight}, overTheCorner.translated(1920, 0), true, true,
         false, std::nullopt},
        {"a region with no room around it", {kLeft, kRight}, kLeft.adjusted(20, 20, -20, -20), true, true, false,
         rightCorner},
        {"the only screen, whole", {kLeft}, kLeft, true, true, true, leftCorner},
        {"the only screen, nearly whole", {kLeft}, kLeft.adjusted(20, 20, -20, -20), true, true, true, leftCorner},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto place = RecordingBarPlacement::place(c.screens, c.area, kBar, c.ownWindowsRecorded);
        // Both flags are compared before the skip below, so a bar that isn't placed must also
        // report inPicture as false.
        EXPECT_EQ(place.placed, c.placed);
        EXPECT_EQ(place.inPicture, c.inPicture);
        if (!c.placed)
            continue;
        if (c.topLeft)
            EXPECT_EQ(place.topLeft, *c.topLeft);
        // A bar in the picture overlaps the area by definition, so the clearance check can't apply
        // to it.
        if (c.inPicture)
            continue;
        EXPECT_FALSE(barAt(place).intersects(c.area));
        bool onAScreen = false;
        // One screen must hold the whole bar; a bar straddling the two displays fails.
        for (const QRect& screen : c.screens)
            onAScreen = onAScreen || screen.contains(barAt(place));
        EXPECT_TRUE(onAScreen);
        if (!c.topLeft) {
            // Picks the right screen by overlap alone, which works as long as no area in the table
            // spans both displays.
            const QRect& own = c.area.intersects(kRight) ? kRight : kLeft;
            EXPECT_TRUE(own.contains(barAt(place))) << "on the region's screen";
        }
    }
}

TEST(RecordingBarPlacement, TheBorderFramesARegionFromOutsideAndLeavesAWholeScreenAlone)
{
    const struct
    {
        const char* name;
        QRect area;
        bool ownWindowsRecorded;
        bool shown;
        bool frameOutside;
    } cases[] = {
        {"the capture leaves our windows out", QRect(300, 200, 800, 500), false, true, false},
        {"the same for a whole screen", kLeft, false, true, false},
        {"a region", QRect(300, 200, 800, 500), true, true, true},
        {"a region on the right screen", QRect(2300, 200, 800, 500), true, true, true},
        {"a whole screen", kRight, true, false, false},
        {"a window the desktop streams alone", QRect(), true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole-screen case uses kRight, the second entry, so comparing the area with just the
        // first screen would not pass.
        const auto border = RecordingBarPlacement::border({kLeft, kRight}, c.area, c.ownWindowsRecorded);
        EXPECT_EQ(border.shown, c.shown);
        // Checked for hidden borders too: frameOutside has to stay false when shown is false.
        EXPECT_EQ(border.frameOutside, c.frameOutside);
    }
}
