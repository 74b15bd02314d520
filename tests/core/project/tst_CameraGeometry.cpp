/*
 * Pins down where the camera picture sits on the canvas and how its size and corner settings turn
 * into stored fractions and back. Geometry is kept as fractions of the canvas, while the settings
 * are whole steps: 0 to 100 for size and 0 to 50 for corners. The same arithmetic is checked in
 * the static helpers, then through a project's camera layer, then through a single clip with its
 * signals. Many expected values are floats widened to double, so exact comparison depends on the
 * calculation staying in single precision.
 */
#include "project/LayerType.h"
#include "project/RecordMetadata.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using PT = CameraClip::PosType;

TEST(CameraGeometry, PlacesAndTheirTopLeftCorners)
{
    struct Case {
        PT type;
        float w;
        float h;
        QPointF want;
    };
    // The corner follows from the free space: at the right or bottom it is 1 - size, in the middle
    // (1 - size) / 2. BottomMid with 0.5 by 0.25 gives x = (1 - 0.5) / 2 = 0.25 and y = 1 - 0.25 =
    // 0.75. Custom and values outside the enum have no place of their own and give (-1, -1).
    const Case cases[] = {
        {CameraClip::BottomRight, 0.25f, 0.5f, {0.75, 0.5}},
        {CameraClip::TopLeft, 0.25f, 0.5f, {0, 0}},
        {CameraClip::TopMid, 1.5f, 0.2f, {0, 0}}, // width limited to 1
        {CameraClip::LeftMid, 0.25f, 0.5f, {0, 0.25}},
        {CameraClip::BottomMid, 0.5f, 0.25f, {0.25, 0.75}},
        {CameraClip::Custom, 0.25f, 0.5f, {-1, -1}},
        {PT(12), 0.25f, 0.5f, {-1, -1}},
        {PT(-1), 0.25f, 0.5f, {-1, -1}},
    };
    for (const Case& c : cases) {
        const QPointF p = CameraClip::PosTypeToXY(c.type, c.w, c.h);
        EXPECT_EQ(p.x(), c.want.x()) << int(c.type);
        EXPECT_EQ(p.y(), c.want.y()) << int(c.type);
    }
    // Single precision: 0.35 as a float, widened.
    EXPECT_EQ(CameraClip::PosTypeToXY(CameraClip::Center, 0.3f, 0.3f).x(), 0.3499999940395355);

    struct Back {
        QPointF point;
        PT want;
    };
    // The way back, for a camera of 0.25 by 0.3: x = 0.375 is the horizontal middle and y = 0.35
    // the vertical one. The match has a tolerance, as 0.7501 still counts as the right edge at
    // 0.75; a point that fits no place is Custom.
    const Back backs[] = {
        {{0.375, 0.0}, CameraClip::TopMid},
        {{0.7501, 0.7}, CameraClip::BottomRight},
        {{0.5, 0.5}, CameraClip::Custom},
        {{0.0, 0.0}, CameraClip::TopLeft},
        {{0.0, 0.35}, CameraClip::LeftMid},
        {{0.375, 0.35}, CameraClip::Center},
    };
    for (const Back& b : backs)
        EXPECT_EQ(CameraClip::XYToPosType(b.point, 0.25f, 0.3f), b.want) << b.point.x() << "," << b.point.y();
}

TEST(CameraGeometry, ResizingOnLandscapePortraitAndInvalidCanvas)
{
    const QRectF start(0.7, 0.7, 0.3, 0.3);
    // The size step sets the height here: 20 gives 0.2, and the width follows as 0.2 × 1920 / 1080
    // = 0.3556. BottomRight then keeps the camera against its edges, so x = 1 - 0.3556 and y = 1 -
    // 0.2.
    const std::optional<QRectF> landscape =
        RecordMetadata::calcCameraGeometryBySize(QSize(1920, 1080), start, CameraClip::BottomRight, 20);
    ASSERT_TRUE(landscape);
    EXPECT_EQ(landscape->height(), 0.2);
    EXPECT_EQ(landscape->width(), double(0.35555556f));
    EXPECT_EQ(landscape->x(), double(0.64444447f));
    EXPECT_EQ(landscape->y(), 0.800000011920929);
    // Feeding the result back with the same step gives no value, which is how a caller learns that
    // nothing changes.
    EXPECT_FALSE(RecordMetadata::calcCameraGeometryBySize(QSize(1920, 1080), *landscape,
                                                          CameraClip::BottomRight, 20));

    // On the portrait canvas the roles swap: the step sets the width, and the height is 0.2 × 1920
    // / 1080.
    const std::optional<QRectF> portrait =
        RecordMetadata::calcCameraGeometryBySize(QSize(1080, 1920), start, CameraClip::BottomRight, 20);
    ASSERT_TRUE(portrait);
    EXPECT_EQ(portrait->width(), 0.2);
    EXPECT_EQ(portrait->height(), double(0.35555556f));
    EXPECT_EQ(portrait->x(), double(0.8f));
    EXPECT_EQ(portrait->y(), double(0.64444447f));

    const std::optional<QRectF> invalid =
        RecordMetadata::calcCameraGeometryBySize(QSize(0, 1080), start, CameraClip::Custom, 40);
    ASSERT_TRUE(invalid);
    // Measured on the width (0 wide in pixels); the aspect counts as 1; custom keeps its corner.
    EXPECT_EQ(*invalid, QRectF(0.7, 0.7, 0.4, double(0.4f)));

    // Changing only the place keeps the size: a width of 0.3 puts Center at x = 0.35 in single
    // precision. Custom returns the rectangle as it was.
    EXPECT_EQ(RecordMetadata::calcCameraGeometryByPosType(QRectF(0.1, 0.1, 0.3, 0.3), CameraClip::Center).x(),
              0.3499999940395355);
    EXPECT_EQ(RecordMetadata::calcCameraGeometryByPosType(QRectF(0.1, 0.1, 0.3, 0.3), CameraClip::Custom),
              QRectF(0.1, 0.1, 0.3, 0.3));
}

TEST(CameraGeometry, StepsReadBackTruncated)
{
    for (int step = 0; step <= 100; ++step) {
        const int back = RecordMetadata::cameraLayerSizeDouble2Int(RecordMetadata::cameraLayerSizeInt2Double(step));
        // These steps lose one because the product is truncated and not rounded: 29 is stored as
        // 0.29, and 0.29 × 100 comes to just under 29 in double precision, so it reads back as 28.
        const bool lower = step == 29 || step == 57 || step == 58;
        EXPECT_EQ(back, lower ? step - 1 : step) << step;
    }
    for (int step = 0; step <= 50; ++step) {
        const int back = RecordMetadata::cameraLayerRoundCornerDouble2Int(
            RecordMetadata::cameraLayerRoundCornerInt2Double(step));
        // Corners have 50 steps, so 29 is stored as 0.58, and 0.58 × 50 again falls just short of
        // 29.
        EXPECT_EQ(back, step == 29 ? 28 : step) << step;
    }
    // Steps outside 0 to 50 are clamped before the division, so the stored radius stays between 0
    // and 1.
    EXPECT_EQ(RecordMetadata::cameraLayerRoundCornerInt2Double(80), 1.0);
    EXPECT_EQ(RecordMetadata::cameraLayerRoundCornerInt2Double(-5), 0.0);
    EXPECT_EQ(RecordMetadata::calceAspectRatio(QSize(-1, -1)), 1.0f);
    // With an aspect below 1 the size is read from the width: 0.25 gives 25, and the height of 0.9
    // plays no part.
    EXPECT_EQ(RecordMetadata::cameraLayerGeometry2Size(0.5, QRectF(0, 0, 0.25, 0.9)), 25);
}

namespace {
LayerSnapshot cameraSnapshot(const QString& id)
{
    // The geometry agrees with the place: 0.7 + 0.3 reaches the right and bottom edges, so a
    // resize from here has to move the corner as well.
    LayerSnapshot camera;
    camera.layerId = id;
    camera.layerType = LayerType_Camera;
    camera.geometry = QRectF(0.7, 0.7, 0.3, 0.3);
    camera.cameraPosType = CameraClip::BottomRight;
    return camera;
}
} // namespace

TEST(CameraGeometry, CameraLayerPlacementOnTheProject)
{
    RecordMetadata project;
    project.setCanvasSize(QSize(1920, 1080));
    LayerSnapshot screen;
    screen.layerId = QStringLiteral("screen");
    // The screen layer comes first, so the camera setters must find their layer by type and not by
    // taking the first one.
    project.addInitialLayer(screen);
    project.addInitialLayer(cameraSnapshot(QStringLiteral("cam")));

    EXPECT_TRUE(project.setCameraLayerSize(20));
    const QRectF g = project.cameraLayer().geometry;
    EXPECT_EQ(g.height(), 0.2);
    EXPECT_EQ(g.width(), double(0.35555556f));
    EXPECT_EQ(g.x(), double(0.64444447f));
    EXPECT_EQ(g.y(), double(0.8f));
    // Each setter returns whether it changed something; repeating a value returns false.
    EXPECT_FALSE(project.setCameraLayerSize(20));
    EXPECT_EQ(project.getCameraLayerSize(), 20);
    // 29 is accepted as a change but reads back as 28 through the truncation, so a getter may
    // differ by one from what was set.
    EXPECT_TRUE(project.setCameraLayerSize(29));
    EXPECT_EQ(project.getCameraLayerSize(), 28);
    EXPECT_TRUE(project.setCameraLayerRoundCorner(29));
    EXPECT_EQ(project.getCameraLayerRoundCorner(), 28);
    EXPECT_TRUE(project.setCameraLayerRoundCorner(80));
    EXPECT_EQ(project.cameraLayer().cornerRadius, 1.0);
    EXPECT_TRUE(project.setCameraLayerRoundCorner(-5));
    EXPECT_EQ(project.cameraLayer().cornerRadius, 0.0);

    // The same position keeps the place; another point makes it Custom.
    EXPECT_FALSE(project.setCameraLayerPosition(project.getCameraLayerPosition()));
    EXPECT_EQ(project.getCameraLayerPosType(), CameraClip::BottomRight);
    EXPECT_TRUE(project.setCameraLayerPosition(QPointF(0.1, 0.1)));
    EXPECT_EQ(project.getCameraLayerPosType(), CameraClip::Custom);
    EXPECT_TRUE(project.setCameraLayerPosType(CameraClip::Custom) == false);

    EXPECT_TRUE(project.setCameraLayerMirror(true));
    EXPECT_FALSE(project.setCameraLayerMirror(true));
    EXPECT_TRUE(project.getCameraLayerMirror());
    EXPECT_TRUE(project.setCameraLayerVisible(true));
    EXPECT_TRUE(project.cameraLayerVisible());
    EXPECT_EQ(project.initialLayers().at(0).geometry, QRectF()); // the screen is untouched

    RecordMetadata square;
    LayerSnapshot camera = cameraSnapshot(QStringLiteral("c"));
    camera.geometry = QRectF(0.1, 0.1, 0.3, 0.3);
    square.addInitialLayer(camera);
    // The starting corner (0.1, 0.1) does not match the stored place; choosing Center recomputes
    // it from the size alone, (1 - 0.3) / 2 on both axes.
    EXPECT_TRUE(square.setCameraLayerPosType(CameraClip::Center));
    EXPECT_EQ(square.getCameraLayerPosition().x(), 0.3499999940395355);
    EXPECT_EQ(square.getCameraLayerPosition().y(), 0.3499999940395355);
}

TEST(CameraGeometry, ProjectWithoutCameraLayer)
{
    RecordMetadata project;
    LayerSnapshot screen;
    screen.layerId = QStringLiteral("s");
    project.addInitialLayer(screen);
    // Without a camera layer every setter called here refuses with false, and the getters answer
    // with fixed defaults, such as size 20 and BottomLeft. The last check makes sure no setter
    // added a layer on the way.
    EXPECT_FALSE(project.setCameraLayerSize(40));
    EXPECT_FALSE(project.setCameraLayerPosition(QPointF(0.2, 0.2)));
    EXPECT_FALSE(project.setCameraLayerRoundCorner(10));
    EXPECT_FALSE(project.setCameraLayerPosType(CameraClip::Center));
    EXPECT_FALSE(project.setCameraLayerMirror(true));
    EXPECT_FALSE(project.setCameraLayerVisible(true));
    EXPECT_EQ(project.getCameraLayerSize(), 20);
    EXPECT_EQ(project.getCameraLayerPosition(), QPointF(0, 0));
    EXPECT_EQ(project.getCameraLayerRoundCorner(), 0);
    EXPECT_EQ(project.getCameraLayerPosType(), CameraClip::BottomLeft);
    EXPECT_FALSE(project.getCameraLayerMirror());
    EXPECT_FALSE(project.cameraLayerVisible());
    EXPECT_EQ(project.initialLayers().size(), 1);
}

TEST(CameraGeometry, ClipSizeRoundCornerAndPlacementSignals)
{
    CameraClip clip(QStringLiteral("c"));
    clip.setCameraLayerParam({QRectF(0.7, 0.7, 0.3, 0.3), CameraClip::BottomRight, false, 0, QSize(1920, 1080)});
    // The spies are attached after the style is set, so they count only what the calls below
    // announce.
    QSignalSpy size(&clip, &CameraClip::sizeChanged);
    QSignalSpy position(&clip, &CameraClip::positionChanged);
    QSignalSpy type(&clip, &CameraClip::posTypeChanged);
    clip.setSize(30); // already 30
    EXPECT_EQ(size.count(), 0);
    // Shrinking also announces a new position, because the corner moves to keep the camera at the
    // bottom right.
    clip.setSize(20);
    EXPECT_EQ(size.count(), 1);
    EXPECT_EQ(position.count(), 1);
    EXPECT_EQ(clip.geometry().x(), double(0.64444447f));
    EXPECT_EQ(clip.size(), 20);

    // 20 of 50 steps is a radius of 0.4.
    clip.setRoundCorner(20);
    EXPECT_EQ(clip.doubleRoundCorner(), 0.4);
    EXPECT_EQ(clip.roundCorner(), 20);

    clip.setPosition(QPointF(0.1, 0.2));
    EXPECT_EQ(clip.posType(), CameraClip::Custom);
    EXPECT_EQ(type.count(), 1);
    clip.setPosition(QPointF(0.3, 0.2));
    EXPECT_EQ(type.count(), 2); // announced again although already Custom
    clip.setPosition(QPointF(0.3, 0.2));
    EXPECT_EQ(type.count(), 2);
    // The expected corner is computed from the clip's own geometry, since the earlier resize left
    // width and height different.
    clip.setPosType(CameraClip::Center);
    EXPECT_EQ(clip.position(), CameraClip::PosTypeToXY(CameraClip::Center, float(clip.geometry().width()),
                                                       float(clip.geometry().height())));
}
