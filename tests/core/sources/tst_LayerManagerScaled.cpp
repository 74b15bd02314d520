// Screen-type layers on screens scaled by a fractional device pixel ratio (QT_SCALE_FACTOR is
// set for this test): pixel sizes are the scaled sizes times the ratio, rounded.
#include "capture/FrameData.h"
#include "JsCallbacks.h"
#include "sources/LayerManager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <cmath>

// The assertions on the rounded sizes leave only 1097x617 as the scaled size: 1097 * 1.75 =
// 1919.75 and 617 * 1.75 = 1079.75. Rounding gives 1920x1080, cutting would give 1919x1079.
TEST(LayerManagerScaled, ScreenPixelSizesAreRoundedNotCut)
{
    const QScreen* screen = QGuiApplication::screens().value(0);
    ASSERT_NE(screen, nullptr);
    // An exact comparison works here, since 1.75 is exact in binary.
    ASSERT_EQ(screen->devicePixelRatio(), 1.75);
    const double width = screen->size().width() * screen->devicePixelRatio();
    const double height = screen->size().height() * screen->devicePixelRatio();
    // Only a fraction tells rounding from cutting.
    ASSERT_NE(width, std::floor(width));
    ASSERT_NE(height, std::floor(height));
    ASSERT_EQ(qRound(width), 1920);
    ASSERT_EQ(qRound(height), 1080);

    LayerManager manager;
    // Whoever receives a frame has to delete it, even though this test waits for none.
    QObject::connect(&manager, &LayerManager::frameReceived, [](const QString&, FrameData* frame) { delete frame; });
    JsCallbacks tooWide;
    // One pixel too wide. The text also names the screen width the manager worked out, 1920.
    EXPECT_FALSE(manager.addScreenRegionLayer(0, 0, 0, 1921, 10, {}, {}, tooWide.onSuccess(), tooWide.onFailure()));
    EXPECT_EQ(tooWide.failures(),
              QStringList {QStringLiteral("选择的区域超出屏幕范围（不能跨屏幕）：区域右边界 1921 超出屏幕宽度 1920")});
    JsCallbacks tooHigh;
    EXPECT_FALSE(manager.addScreenRegionLayer(0, 0, 0, 10, 1081, {}, {}, tooHigh.onSuccess(), tooHigh.onFailure()));
    EXPECT_EQ(tooHigh.failures(),
              QStringList {QStringLiteral("选择的区域超出屏幕范围（不能跨屏幕）：区域下边界 1081 超出屏幕高度 1080")});

    JsCallbacks whole;
    // Would be refused if the sizes were cut, as 1920 is more than 1919.
    ASSERT_TRUE(manager.addScreenRegionLayer(0, 0, 0, 1920, 1080, {}, {}, whole.onSuccess(), whole.onFailure()));
    const LayerInfo* layer = manager.layerListModel()->layerInfoAt(0);
    EXPECT_EQ(layer->videoSize(), QSize(1920, 1080));
    EXPECT_EQ(layer->sourceRegion(), QRect(0, 0, 1920, 1080));
    manager.clearAllLayers();
    // No event loop runs after this, so pending deletions are carried out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
