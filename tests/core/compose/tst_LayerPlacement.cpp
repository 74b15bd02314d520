// Where screen and camera layers land on the export canvas.
#include "compose/LayerPlacement.h"
#include "project/CameraClip.h"

#include <gtest/gtest.h>

namespace {

// Compares with a tolerance because fractions such as 100/1920 are not exact in binary; the label
// tells which case failed.
void expectRect(const QRectF& actual, const QRectF& expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << what;
}

} // namespace

TEST(LayerPlacement, ScreensAreFittedInsideThePadding)
{
    // Results are fractions of this 16:9 canvas. A 4:3 screen at full height takes (4/3)/(16/9) =
    // 0.75 of the width, leaving 0.125 on each side.
    const QSize canvas(1920, 1080);
    expectRect(LayerPlacement::fitContent(16.0 / 9.0, canvas, 0), QRectF(0, 0, 1, 1), "no padding");
    // The 10 % is shared by both sides, 0.05 each, which leaves 0.9.
    expectRect(LayerPlacement::fitContent(16.0 / 9.0, canvas, 10), QRectF(0.05, 0.05, 0.9, 0.9), "10 %");
    // Padding is limited to 35 %.
    expectRect(LayerPlacement::fitContent(16.0 / 9.0, canvas, 50), LayerPlacement::fitContent(16.0 / 9.0, canvas, 35),
               "50 % as 35 %");
    // A 4:3 screen on 16:9: full height, centred across.
    expectRect(LayerPlacement::fitContent(4.0 / 3.0, canvas, 0), QRectF(0.125, 0, 0.75, 1), "4:3");
    // A wide screen: full width, centred down.
    expectRect(LayerPlacement::fitContent(32.0 / 9.0, canvas, 0), QRectF(0, 0.25, 1, 0.5), "32:9");
}

TEST(LayerPlacement, RegionsAndCameraSquares)
{
    EXPECT_FALSE(LayerPlacement::isRegionValid(QRect()));
    // QRect includes both corner points, so equal corners make a valid region of one pixel, while
    // a default QRect is empty.
    EXPECT_TRUE(LayerPlacement::isRegionValid(QRect(QPoint(0, 0), QPoint(0, 0))));
    // With inclusive corners the width is 1059 - 100 + 1 = 960 and the height 589 - 50 + 1 = 540.
    expectRect(LayerPlacement::regionSource(QRect(QPoint(100, 50), QPoint(1059, 589)), 1920, 1080),
               QRectF(100.0 / 1920, 50.0 / 1080, 960.0 / 1920, 540.0 / 1080), "region");
    expectRect(LayerPlacement::centredSquareSource(640, 480), QRectF(80.0 / 640, 0, 480.0 / 640, 1), "square");

    const QSize canvas(1000, 500);
    // The square is 0.2 of the width and 0.4 of the height. The spare 0.2 of width puts x at 0.5,
    // 0.6 or 0.7 for left, centre or right.
    const QRectF geometry(0.5, 0.5, 0.4, 0.4); // 400 x 200 pixels: a 200-pixel square
    const struct {
        int posType;
        QRectF square;
    } cases[] = {{CameraClip::TopLeft, QRectF(0.5, 0.5, 0.2, 0.4)},
                 {CameraClip::Center, QRectF(0.6, 0.5, 0.2, 0.4)},
                 {CameraClip::BottomRight, QRectF(0.7, 0.5, 0.2, 0.4)},
                 {CameraClip::Custom, QRectF(0.5, 0.5, 0.2, 0.4)}};
    for (const auto& c : cases)
        expectRect(LayerPlacement::cameraSquare(geometry, c.posType, canvas), c.square, "camera");
    EXPECT_EQ(LayerPlacement::cameraAnchor(CameraClip::BottomRight), QPointF(1, 1));
    EXPECT_EQ(LayerPlacement::cameraAnchor(CameraClip::Custom), QPointF(0.5, 0.5));
    // An unknown position type falls back to the centre anchor, as Custom does.
    EXPECT_EQ(LayerPlacement::cameraAnchor(42), QPointF(0.5, 0.5));
}
