/*
 * Runs a table of frame and item sizes through the geometry computation and compares two
 * rectangles: where in the item the picture lands, and which part of the frame is taken.
 */
#include "editing/PreviewOutputGeometry.h"

#include <gtest/gtest.h>

namespace {

using Fit = PreviewOutputGeometry::Fit;

struct Case
{
    const char* name;
    Fit fit;
    QSize frame;
    QSizeF item;
    QRectF target;
    QRectF source;
};

} // namespace

TEST(PreviewOutputGeometry, FitsThePictureByMode)
{
    // Fitting 1920x1080 into 1000x1000 gives a height of 1000 * 1080 / 1920 = 562.5 and a top
    // margin of (1000 - 562.5) / 2 = 218.75. The odd camera margin, (641 - 480) / 2 = 80.5, is
    // expected as the whole pixel 80. An item 0.4 wide rounds to 0, which gives empty rectangles,
    // as an empty frame does.
    const Case cases[] = {
        {"fit wide frame", Fit::PreserveAspectFit, {1920, 1080}, {1000, 1000}, {0, 218.75, 1000, 562.5}, {0, 0, 1920, 1080}},
        {"fit tall frame", Fit::PreserveAspectFit, {1080, 1920}, {1000, 1000}, {218.75, 0, 562.5, 1000}, {0, 0, 1080, 1920}},
        {"crop wide frame", Fit::PreserveAspectCrop, {1920, 1080}, {1000, 1000}, {0, 0, 1000, 1000}, {420, 0, 1080, 1080}},
        {"crop tall frame", Fit::PreserveAspectCrop, {1080, 1920}, {1000, 1000}, {0, 0, 1000, 1000}, {0, 420, 1080, 1080}},
        {"stretch", Fit::Stretch, {1920, 1080}, {1000, 1000}, {0, 0, 1000, 1000}, {0, 0, 1920, 1080}},
        // The item size is rounded to whole pixels outside camera mode.
        {"fit rounded item", Fit::PreserveAspectFit, {100, 100}, {199.6, 99.6}, {50, 0, 100, 100}, {0, 0, 100, 100}},
        {"camera square", Fit::CenterSquare, {1920, 1080}, {300, 200}, {50, 0, 200, 200}, {420, 0, 1080, 1080}},
        {"camera odd margin", Fit::CenterSquare, {641, 480}, {200, 200}, {0, 0, 200, 200}, {80, 0, 480, 480}},
        {"no picture", Fit::PreserveAspectFit, {0, 0}, {1000, 1000}, {}, {}},
        {"no item", Fit::PreserveAspectCrop, {1920, 1080}, {0.4, 100}, {}, {}},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since the loop goes on after a mismatch.
        SCOPED_TRACE(c.name);
        const PreviewOutputGeometry g = PreviewOutputGeometry::compute(c.fit, c.frame, c.item);
        EXPECT_EQ(g.target, c.target);
        EXPECT_EQ(g.source, c.source);
    }
}
