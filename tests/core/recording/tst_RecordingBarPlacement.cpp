// Where the recording bar waits when the recording holds the program's own windows: beside a
// region on its screen, on another screen than a recorded display, in the picture only where
// nothing is left; and nowhere of its own where the capture leaves it out anyway.
#include "recording/RecordingBarPlacement.h"

#include <gtest/gtest.h>

namespace {
const QSize kBar(439, 116);
const QRect kLeft(0, 0, 1920, 1080);
const QRect kRight(1920, 0, 1920, 1080);

QRect barAt(const RecordingBarPlacement::Place& place)
{
    return QRect(place.topLeft, kBar);
}
}

TEST(RecordingBarPlacement, TheCaptureThatLeavesOurWindowsOutKeepsTheUsualRule)
{
    const auto place = RecordingBarPlacement::place({kLeft, kRight}, kLeft, kBar, false);
    EXPECT_FALSE(place.placed);
    EXPECT_FALSE(place.inPicture);
}

TEST(RecordingBarPlacement, AWindowTheDesktopStreamsAloneLeavesNothingToKeepClearOf)
{
    const auto place = RecordingBarPlacement::place({kLeft}, QRect(), kBar, true);
    EXPECT_FALSE(place.placed);
    EXPECT_FALSE(place.inPicture);
}

TEST(RecordingBarPlacement, ADisplayOfTwoPutsTheBarInTheOthersCorner)
{
    for (const auto& [recorded, other] : {std::pair{kLeft, kRight}, std::pair{kRight, kLeft}}) {
        const auto place = RecordingBarPlacement::place({kLeft, kRight}, recorded, kBar, true);
        EXPECT_TRUE(place.placed);
        EXPECT_FALSE(place.inPicture);
        EXPECT_EQ(place.topLeft, RecordingBarPlacement::corner(other, kBar));
        EXPECT_TRUE(other.contains(barAt(place)));
    }
}

TEST(RecordingBarPlacement, ARegionKeepsTheBarOnItsScreenOutsideIt)
{
    // The usual corner where the region leaves it free.
    const QRect middle(300, 200, 800, 500);
    auto place = RecordingBarPlacement::place({kLeft, kRight}, middle, kBar, true);
    EXPECT_FALSE(place.inPicture);
    EXPECT_EQ(place.topLeft, RecordingBarPlacement::corner(kLeft, kBar));

    // Over the corner: beside the region, never in it, on its screen.
    const QRect bottomRight(1000, 500, 920, 580);
    place = RecordingBarPlacement::place({kLeft, kRight}, bottomRight, kBar, true);
    EXPECT_FALSE(place.inPicture);
    EXPECT_TRUE(kLeft.contains(barAt(place)));
    EXPECT_FALSE(barAt(place).intersects(bottomRight.adjusted(-RecordingBarPlacement::kGap, -RecordingBarPlacement::kGap,
                                                              RecordingBarPlacement::kGap, RecordingBarPlacement::kGap)));
    EXPECT_EQ(place.topLeft.y(), bottomRight.top() - RecordingBarPlacement::kGap - kBar.height()) << "above it";

    // On the second screen too.
    const QRect onTheRight = bottomRight.translated(1920, 0);
    place = RecordingBarPlacement::place({kLeft, kRight}, onTheRight, kBar, true);
    EXPECT_TRUE(kRight.contains(barAt(place)));
    EXPECT_FALSE(barAt(place).intersects(onTheRight));
}

TEST(RecordingBarPlacement, ARegionWithNoRoomAroundItSendsTheBarToAnotherScreen)
{
    const QRect nearlyAll = kLeft.adjusted(20, 20, -20, -20);
    const auto place = RecordingBarPlacement::place({kLeft, kRight}, nearlyAll, kBar, true);
    EXPECT_FALSE(place.inPicture);
    EXPECT_EQ(place.topLeft, RecordingBarPlacement::corner(kRight, kBar));
}

TEST(RecordingBarPlacement, TheOnlyScreenRecordedWholeHasTheBarInThePicture)
{
    for (const QRect& area : {kLeft, kLeft.adjusted(20, 20, -20, -20)}) {
        const auto place = RecordingBarPlacement::place({kLeft}, area, kBar, true);
        EXPECT_TRUE(place.placed);
        EXPECT_TRUE(place.inPicture);
        EXPECT_EQ(place.topLeft, RecordingBarPlacement::corner(kLeft, kBar)) << "where it always waits";
    }
}
