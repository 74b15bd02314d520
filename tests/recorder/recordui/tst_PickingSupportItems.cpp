// The picking support items on the test X server, whose first monitor runs at scale 2 and
// the second at 1 (QT_SCREEN_SCALE_FACTORS=2;1): input shapes read back from the server,
// the coordinate conversions, the window under a point, the one-shot screen grab and the
// magnifier's pixels.
#include "AppSortFilterProxyModel.h"
#include "CCursorWindowRect.h"
#include "CHolderWindow.h"
#include "CPixmapDisplayItem.h"
#include "CPixmapItem.h"
#include "FloatingWindowHints.h"
#include "RecorderQmlTypes.h"
#include "WindowInputShape.h"

#include "IcewmView.h"
#include "TestEnvironment.h"
#include "TestWindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRasterWindow>
#include <QScreen>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using TestEnvironment::waitFor;

namespace {
// Gives null past the last screen, so a caller checks the count before it dereferences the result.
// The index must not be negative.
QScreen* screenAt(int index)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return index < screens.size() ? screens.at(index) : nullptr;
}

bool twoScreensAsExpected()
{
    // The count is tested first: with one screen the && stops there, and the null screenAt(1) is
    // not dereferenced.
    return QGuiApplication::screens().size() == 2 && screenAt(0)->devicePixelRatio() == 2.0
        && screenAt(1)->devicePixelRatio() == 1.0;
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body;
// inside a helper the test itself would run on.
#define REQUIRE_SCREENS() \
    if (!twoScreensAsExpected()) \
        GTEST_SKIP() << "needs two monitors, the first at scale 2";

// A holder window on the second screen (scale 1, so logical is pixel), shown and mapped.
std::unique_ptr<CHolderWindow> shownHolder(const QRect& geometry = QRect(2020, 100, 400, 300))
{
    auto window = std::make_unique<CHolderWindow>();
    window->setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    window->setColor(QColor(0, 0, 255));
    window->setGeometry(geometry);
    window->show();
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so cannot stand
    // in a function that returns one. A failure is recorded and the window is still handed to the
    // caller.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

// The frame that a border mask should leave: for 400x300 and width 10 the hole is 380x280 at (10,
// 10). The width must stay below half of the shorter side, or there is no hole.
QRegion ring(const QRect& outer, int width)
{
    return QRegion(outer).subtracted(QRegion(outer.adjusted(width, width, -width, -width)));
}

// Lies under the holder and counts the presses that reach it, which shows whether a real click
// went through the window above.
class PressCounter : public QRasterWindow
{
public:
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(0, 0), size()), Qt::green); }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Counts presses on a window without changing it: returning false lets the event go on to the
// window as usual.
class PressFilter : public QObject
{
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

// The point is in X pixels over the whole desktop, which on the second screen are also Qt's
// coordinates. A true result only means that xdotool succeeded; the press arrives later through
// the event loop, so callers wait for their counter.
bool click(int x, int y)
{
    return TestEnvironment::run(QStringLiteral("xdotool"),
                                {"mousemove", QString::number(x), QString::number(y), "sleep", "0.2", "click", "1"})
        == 0;
}
}

TEST(HolderWindow, CallsWithinTheIntervalGiveOneRebuildFromTheLastState)
{
    // Input shapes are compared pixel by pixel, so these tests need the holder on the screen at
    // scale 1.
    REQUIRE_SCREENS();
    const auto window = shownHolder();
    window->setBorderMask(QRectF(0, 0, 400, 300), 10);
    // The border's own rebuild is waited for first, so that the ten calls below can account for
    // the second one alone.
    ASSERT_TRUE(waitFor([&] { return window->rebuildCount() == 1; }, 2000));
    for (int i = 0; i < 10; ++i)
        window->setCenterMask(QRectF(20 + 10 * i, 20, 20, 20), true);
    // A fixed wait, since waiting for a count of 2 would succeed at once and miss a surplus third
    // rebuild.
    QTest::qWait(400);
    EXPECT_EQ(window->rebuildCount(), 2);
    // The last call has i = 9, so its rectangle is (110, 20, 20, 20). The mask grows it by one
    // pixel on each side, to (109, 19, 22, 22); the nine earlier rectangles leave no trace.
    const QRegion expected = ring(QRect(0, 0, 400, 300), 10) + QRect(109, 19, 22, 22);
    EXPECT_EQ(window->inputRegion(), expected);
    // The holder's own record and the server's answer are checked separately, as the first could
    // be right without having been applied.
    EXPECT_EQ(WindowInputShape::current(window.get()), expected);
}

TEST(HolderWindow, ClearThenInfoWithinTheIntervalGivesTheRingAndRectangles)
{
    REQUIRE_SCREENS();
    const auto window = shownHolder();
    window->setBorderMask(QRectF(0, 0, 400, 300), 12);
    window->clearMask();
    window->setInfoMask(QRectF(100, 100, 50, 40), true);
    ASSERT_TRUE(waitFor([&] { return window->rebuildCount() == 1; }, 2000));
    // The border set before clearMask() is still remembered, and the setInfoMask() after it brings
    // the ring back. The info rectangle grows by one pixel on each side, from (100, 100, 50, 40)
    // to (99, 99, 52, 42).
    const QRegion expected = ring(QRect(0, 0, 400, 300), 12) + QRect(99, 99, 52, 42);
    EXPECT_EQ(WindowInputShape::current(window.get()), expected);
    // clearMask alone makes the whole window take input.
    window->clearMask();
    // The rebuild comes after a delay, so the shape is read only once the count has moved; read
    // earlier, it would still be the old one.
    ASSERT_TRUE(waitFor([&] { return window->rebuildCount() == 2; }, 2000));
    EXPECT_EQ(WindowInputShape::current(window.get()), QRegion(0, 0, 400, 300));
}

TEST(HolderWindow, BorderAndCentreRectanglesReadBackFromTheServer)
{
    REQUIRE_SCREENS();
    const auto window = shownHolder();
    window->setBorderMask(QRectF(0, 0, 400, 300), 5);
    window->setCenterMask(QRectF(10, 10, 20, 20), true);
    ASSERT_TRUE(waitFor([&] { return window->rebuildCount() == 1; }, 2000));
    const QRegion shape = WindowInputShape::current(window.get());
    // The ring covers pixels 0 to 4 and the grown centre begins at 9, so the two parts stay apart
    // and pixels 5 to 8 let clicks through.
    EXPECT_EQ(shape, ring(QRect(0, 0, 400, 300), 5) + QRect(9, 9, 22, 22));
    // Hiding the centre takes it out again.
    window->setCenterMask(QRectF(10, 10, 20, 20), false);
    ASSERT_TRUE(waitFor([&] { return window->rebuildCount() == 2; }, 2000));
    EXPECT_EQ(WindowInputShape::current(window.get()), ring(QRect(0, 0, 400, 300), 5));
}

TEST(HolderWindow, WithoutABorderOnePixelTakesInputAndClicksReachTheWindowBelow)
{
    // The window below is shown before the holder and without the stay-on-top hint, so the holder
    // ends up above it at the same place.
    REQUIRE_SCREENS();
    PressCounter below;
    below.setFlags(Qt::FramelessWindowHint | Qt::Tool);
    below.setGeometry(2020, 100, 400, 300);
    below.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&below));
    const auto window = shownHolder();
    PressFilter holderPresses;
    window->installEventFilter(&holderPresses);
    // A rectangle of width 0 counts as no border, whatever the border width says.
    window->setBorderMask(QRectF(0, 0, 0, 300), 10);
    window->setCenterMask(QRectF(10, 10, 20, 20), true); // no effect without a border
    ASSERT_TRUE(waitFor([&] { return window->rebuildCount() == 1; }, 2000));
    // The single pixel is the middle of the 400x300 window: (200, 150).
    EXPECT_EQ(WindowInputShape::current(window.get()), QRegion(200, 150, 1, 1));
    QTest::qWait(200);
    // The offset (50, 60) is well away from the middle pixel, so this press should fall through.
    ASSERT_TRUE(click(2020 + 50, 100 + 60));
    EXPECT_TRUE(waitFor([&] { return below.presses == 1; }, 3000));
    // Checked after the lower window has its press, so that the click has certainly been delivered
    // by then.
    EXPECT_EQ(holderPresses.presses, 0);
    // The one pixel in the middle still belongs to the holder.
    ASSERT_TRUE(click(2020 + 200, 100 + 150));
    EXPECT_TRUE(waitFor([&] { return holderPresses.presses == 1; }, 3000));
    // Still one: the click on the middle pixel stopped at the holder.
    EXPECT_EQ(below.presses, 1);
}

// The window is never shown: its size has to follow setGeometry() without a native window or an
// expose event.
TEST(HolderWindow, ReportsTheGeometrySizeAsItsSurfaceSize)
{
    CHolderWindow window;
    window.setGeometry(10, 20, 123, 45);
    EXPECT_EQ(window.size(), QSize(123, 45));
}

TEST(CursorWindowRect, WorldToSingleScreenByNumber)
{
    // Screens are numbered from 1 here, with 0 also meaning the first and a number past the end,
    // such as 5, meaning the last. The rectangle plays no part in these cases.
    REQUIRE_SCREENS();
    CCursorWindowRect service;
    const QRectF any(1, 2, 3, 4);
    EXPECT_EQ(service.worldToSingleScreen(5, any), QRectF(screenAt(1)->geometry()));
    EXPECT_EQ(service.worldToSingleScreen(2, any), QRectF(screenAt(1)->geometry()));
    EXPECT_EQ(service.worldToSingleScreen(0, any), QRectF(screenAt(0)->geometry()));
    EXPECT_EQ(service.worldToSingleScreen(1, any), QRectF(screenAt(0)->geometry()));
}

TEST(CursorWindowRect, WorldToSingleScreenFromPixels)
{
    // With -1 the rectangle itself selects the screen. The result stays in desktop coordinates: x
    // = 2000 on the second screen remains 2000 and does not become 80.
    REQUIRE_SCREENS();
    CCursorWindowRect service;
    // On the first screen (scale 2): offsets and sizes halve.
    EXPECT_EQ(service.worldToSingleScreen(-1, QRectF(200, 100, 400, 300)), QRectF(100, 50, 200, 150));
    // On the second (scale 1): unchanged; nowhere: unchanged.
    EXPECT_EQ(service.worldToSingleScreen(-1, QRectF(2000, 100, 400, 300)), QRectF(2000, 100, 400, 300));
    EXPECT_EQ(service.worldToSingleScreen(-1, QRectF(9000, 9000, 10, 10)), QRectF(9000, 9000, 10, 10));
}

TEST(CursorWindowRect, WorldToScreen)
{
    // Unlike worldToSingleScreen(), the result is relative to the screen: 2020 on the second one,
    // which starts at 1920, becomes 100.
    REQUIRE_SCREENS();
    CCursorWindowRect service;
    QWindow window;
    window.resize(300, 200);
    // Used as an index below, the count is one past the last screen.
    const int count = int(QGuiApplication::screens().size());
    struct Case
    {
        int index;
        int mode;
        QRectF rect;
        QObject* window;
        QRectF expected;
    };
    // Mode -1 converts the rectangle, and the other modes name a screen as in
    // worldToSingleScreen(). Index 0 with mode 0 and index 1 with mode 2 agree, so the whole
    // 300x200 window comes back; index 1 with mode 1 names the other screen and gives an empty
    // rectangle. A null window also gives an empty one.
    const Case cases[] = {
        {0, -1, QRectF(200, 100, 400, 300), &window, QRectF(100, 50, 200, 150)},
        {1, -1, QRectF(2020, 100, 400, 300), &window, QRectF(100, 100, 400, 300)},
        {1, -1, QRectF(200, 100, 400, 300), &window, QRectF()}, // not on that screen
        {count, -1, QRectF(200, 100, 400, 300), &window, QRectF()},
        {0, -1, QRectF(200, 100, 400, 300), nullptr, QRectF()},
        {0, 0, QRectF(), &window, QRectF(0, 0, 300, 200)},
        {1, 2, QRectF(), &window, QRectF(0, 0, 300, 200)},
        {1, 1, QRectF(), &window, QRectF()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service.worldToScreen(c.index, c.mode, c.rect, c.window), c.expected)
            << c.index << " " << c.mode;
}

TEST(CursorWindowRect, ScreenToWorldRoundsAtTheWindowsRatio)
{
    REQUIRE_SCREENS();
    CCursorWindowRect service;
    QWindow window;
    window.setGeometry(100, 50, 200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The ratio under test comes from the window, so the case means nothing unless it really
    // landed on the first screen.
    ASSERT_EQ(window.devicePixelRatio(), 2.0);
    // The size doubles from 10 to 20, while the window's own position (100, 50) enters undoubled:
    // the result starts at 101, not near 201.
    EXPECT_EQ(service.screenToWorld(0, QRectF(0.5, 0.5, 10, 10), &window), QRectF(101, 51, 20, 20));
    EXPECT_EQ(service.screenToWorld(0, QRectF(0.5, 0.5, 10, 10), nullptr), QRectF());
}

TEST(CursorWindowRect, IsActiveAndFramelessMask)
{
    CCursorWindowRect service;
    EXPECT_FALSE(service.isActive(nullptr));
    QWindow window;
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    // Only the minimise hint follows the flag: true adds it beside the frameless hint, and false
    // takes it away again.
    service.setFramelessMask(&window, true);
    EXPECT_TRUE(window.flags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(window.flags().testFlag(Qt::FramelessWindowHint));
    service.setFramelessMask(&window, false);
    EXPECT_FALSE(window.flags().testFlag(Qt::WindowMinimizeButtonHint));
    // Passing means no more than returning: a null window must be accepted without a crash.
    service.setFramelessMask(nullptr, true);
}

TEST(CursorWindowRect, PickRectFindsTheWindowUnderThePointAndSkipsSmallOnes)
{
    // The small window and the dock both lie inside the big one, so all three points below should
    // give the big window's rectangle.
    REQUIRE_SCREENS();
    const auto catcher = TestWindow::showClickCatcher();
    TestWindow big(TestWindow::foreignOptions(QStringLiteral("pick-big"), Qt::yellow, QRect(2300, 300, 400, 300)));
    ASSERT_TRUE(big.show());
    TestWindow small(TestWindow::foreignOptions(QStringLiteral("pick-small"), Qt::magenta, QRect(2400, 400, 30, 30)));
    ASSERT_TRUE(small.show());
    TestWindow::Options dockOptions =
        TestWindow::foreignOptions(QStringLiteral("pick-dock"), Qt::cyan, QRect(2500, 450, 150, 100));
    dockOptions.windowType = QStringLiteral("dock");
    TestWindow dock(dockOptions);
    ASSERT_TRUE(dock.show());
    QByteArray where;
    TestEnvironment::run(QStringLiteral("xdotool"), {"getwindowgeometry", QString::number(dock.windowId())}, &where);
    // A window manager may place a dock elsewhere. If it did, the point (2550, 480) would miss the
    // dock and the last comparison would prove nothing.
    ASSERT_TRUE(where.contains("Position: 2500,450")) << where.toStdString();
    QTest::qWait(500);

    // Our own overlay lies over both: it is looked through.
    QQuickWindow overlay;
    overlay.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    // Reaches from (2000, 100) to (3000, 900) and so covers all three windows.
    overlay.setGeometry(2000, 100, 1000, 800);
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
    QTest::qWait(300);
    CCursorWindowRect service;
    // Read back and not assumed, as the window manager may have moved the overlay. pickRect()
    // takes the point and returns its rectangle in the item's coordinates, so the desktop
    // positions are shifted by this.
    const QPoint origin = overlay.mapToGlobal(QPoint(0, 0));

    const QRectF overBig = service.pickRect(QPointF(2350, 350) - origin, overlay.contentItem());
    // The window and its frame, in the overlay's coordinates.
    const QRectF client = QRectF(2300, 300, 400, 300).translated(-origin);
    EXPECT_TRUE(overBig.contains(client)) << overBig.x() << "," << overBig.y() << " " << overBig.width() << "x"
                                          << overBig.height();
    // Leaves room for a frame but rules out a wrong pick: the overlay, 1000x800, or a whole screen
    // would be far larger than 440x360.
    EXPECT_LT(overBig.width(), 400 + 40);
    EXPECT_LT(overBig.height(), 300 + 60);

    // The point lies in the 30x30 window, which is too small to be picked, so the search goes on
    // to the one beneath.
    const QRectF overSmall = service.pickRect(QPointF(2410, 410) - origin, overlay.contentItem());
    EXPECT_EQ(overSmall, overBig);
    // A dock (panel) over the window is looked through too.
    const QRectF overDock = service.pickRect(QPointF(2550, 480) - origin, overlay.contentItem());
    EXPECT_EQ(overDock, overBig);
    // A null object and one that is not an item both give a zero rectangle.
    EXPECT_EQ(service.pickRect(QPointF(10, 10), nullptr), QRectF(0, 0, 0, 0));
    QObject notAnItem;
    EXPECT_EQ(service.pickRect(QPointF(10, 10), &notAnItem), QRectF(0, 0, 0, 0));
}

TEST(CursorWindowRect, CaptureScreenGrabsOnlyAtAScreensTopLeft)
{
    REQUIRE_SCREENS();
    CCursorWindowRect service;
    // One pixel right of the first screen's corner, then the second screen's x with a wrong y:
    // both coordinates must match a corner.
    EXPECT_EQ(service.captureScreen(1, 0), nullptr);
    EXPECT_EQ(service.captureScreen(1920, 5), nullptr);

    TestWindow window(TestWindow::foreignOptions(QStringLiteral("grab-me"), QColor(30, 200, 90),
                                                 QRect(2100, 200, 300, 200)));
    ASSERT_TRUE(window.show());
    QTest::qWait(500);
    const QRect second = screenAt(1)->geometry();
    // The object comes without a parent, as checked below, so whoever called owns it and has to
    // delete it.
    std::unique_ptr<QObject> object(service.captureScreen(second.x(), second.y()));
    auto* item = qobject_cast<CPixmapItem*>(object.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(object->parent(), nullptr);
    EXPECT_EQ(item->width(), 1920);
    EXPECT_EQ(item->height(), 1080);
    const QImage image = item->pixmap().toImage();
    // The middle of the 300x200 window in the screen's own pixels: x is 2100 - 1920 + 150 = 330, y
    // is 200 + 100 = 300. Being away from the edges, it is clear of any frame.
    const QColor colour = image.pixelColor(2100 - second.x() + 150, 200 + 100);
    EXPECT_NEAR(colour.red(), 30, 2);
    EXPECT_NEAR(colour.green(), 200, 2);
    EXPECT_NEAR(colour.blue(), 90, 2);
    EXPECT_EQ(colour.alpha(), 255);

    // The first screen at scale 2 comes in its pixels.
    std::unique_ptr<QObject> first(service.captureScreen(0, 0));
    ASSERT_NE(qobject_cast<CPixmapItem*>(first.get()), nullptr);
    // The screen is 960 wide in Qt's coordinates, so 1920 shows that the item is sized in pixels.
    EXPECT_EQ(qobject_cast<CPixmapItem*>(first.get())->width(), 1920);
}

TEST(PixmapDisplay, ATenPointClipInAnEightyPointItemShowsSharpEightPixelSquares)
{
    // The window opens on the second screen, where one QML unit is one pixel; at scale 2 the
    // squares would be 16 pixels wide and the positions below would not fit.
    REQUIRE_SCREENS();
    // Has to come before the component is created, or the Korvanta.Control import does not
    // resolve.
    RecorderQmlTypes::registerTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Korvanta.Control 1.0
        Window {
            x: 2100; y: 200; width: 120; height: 120; visible: true; color: "white"
            flags: Qt.FramelessWindowHint | Qt.Tool
            PixmapDisplay { objectName: "display"; x: 20; y: 20; width: 80; height: 80 }
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* display = root->findChild<CPixmapDisplayItem*>(QStringLiteral("display"));
    ASSERT_NE(display, nullptr);

    // A one-pixel checkerboard whose pixel (5, 5) is red.
    QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixelColor(x, y, (x + y) % 2 ? Qt::black : Qt::white);
    // 5 + 5 is even, so this pixel would be white; red makes the centre unmistakable.
    picture.setPixelColor(5, 5, Qt::red);
    EXPECT_FALSE(display->setClipRect(QRectF(0, 0, 10, 10)).isValid()); // no image yet
    auto* item = new CPixmapItem();
    item->setPixmap(QPixmap::fromImage(picture));
    display->setPixmap(item);
    // Deleted before anything is drawn, so the display has to keep the picture itself and not rely
    // on the item.
    delete item;
    // The return value is the colour at the middle of the clip: for (0, 0, 10, 10) that is pixel
    // (5, 5).
    const QColor centre = display->setClipRect(QRectF(0, 0, 10, 10));
    EXPECT_EQ(centre, QColor(Qt::red));

    // Gives the scene graph time to draw the new picture before the window is grabbed.
    QTest::qWait(300);
    const QImage shot = window->grabWindow();
    shot.save(QDir::tempPath() + QStringLiteral("/magnifier.png"));
    for (int by = 0; by < 10; ++by) {
        for (int bx = 0; bx < 10; ++bx) {
            const QColor expected = (bx == 5 && by == 5) ? QColor(Qt::red) : ((bx + by) % 2 ? Qt::black : Qt::white);
            // The first and last pixels of each square, and one near its middle. Smooth scaling
            // would blend neighbouring colours at the edges, so the corners are what proves the
            // squares sharp.
            for (const QPoint corner : {QPoint(0, 0), QPoint(7, 0), QPoint(0, 7), QPoint(7, 7), QPoint(4, 4)}) {
                // The display starts at (20, 20) and each source pixel fills 8: square 5 covers 60
                // to 67.
                const QColor got = shot.pixelColor(20 + bx * 8 + corner.x(), 20 + by * 8 + corner.y());
                // Red and green are enough to tell the three colours apart: white has both, black
                // neither, and red only the first.
                ASSERT_NEAR(got.red(), expected.red(), 2) << bx << "," << by;
                ASSERT_NEAR(got.green(), expected.green(), 2) << bx << "," << by;
            }
        }
    }
    // Dropping the picture leaves nothing drawn.
    display->setPixmap(nullptr);
    EXPECT_FALSE(display->hasImage());
    EXPECT_FALSE(display->setClipRect(QRectF(0, 0, 10, 10)).isValid());
}

namespace {
// Stands in for the platform bridge: whether each call came before the window manager had
// taken the window on (it reads the hints then).
class HintsBridge : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void setCollectionBehavior(QWindow* window, bool isStationary)
    {
        // The window manager has to be asked during the call, since a moment later it may have
        // taken the window on. Only "before" satisfies the test; the other two words make it fail
        // and show why.
        calls << (!isStationary ? QStringLiteral("not stationary")
                                : IcewmView::manages(window->winId()) ? QStringLiteral("managed") : QStringLiteral("before"));
    }
    QStringList calls;
};
} // namespace

// A window that stays on top asks as soon as it has its native window, before the window manager
// takes it on (it reads the hints then), and again before each later showing; one that does not
// stay on top never asks.
TEST(FloatingWindowHints, AskTheBridgeBeforeEachShowingOfAWindowOnTop)
{
    for (const bool onTop : {true, false}) {
        SCOPED_TRACE(onTop);
        QQmlEngine engine;
        HintsBridge bridge;
        // Set before the component is created, so that the name resolves from the start.
        engine.rootContext()->setContextProperty(QStringLiteral("gNativeEvent"), &bridge);
        QQmlComponent component(&engine);
        // The literal is split to insert the flag; "0" leaves the other flags as they are. The
        // window does not set visible, so creating it does not show it.
        component.setData(QByteArray(R"(
            import QtQuick
            import QtQuick.Window
            import KorvantaRecordUI
            Window {
                x: 2100; y: 200; width: 120; height: 80; color: "white"
                flags: Qt.FramelessWindowHint | Qt.Tool | )") + (onTop ? "Qt.WindowStaysOnTopHint" : "0") + R"(
                FloatingWindowHints {}
            })",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        ASSERT_TRUE(root) << component.errorString().toStdString();
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        EXPECT_TRUE(bridge.calls.isEmpty()) << "nothing to ask before the window exists";
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // Remembered so that calls for the second showing can be told from those for the first.
        const qsizetype first = bridge.calls.size();
        window->hide();
        // Shown again once the window manager has let it go, as a floating window is.
        ASSERT_TRUE(waitFor([&] { return !IcewmView::manages(window->winId()) && !window->isExposed(); }, 5000));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The number of calls per showing is left open, so the expected list is as long as the
        // actual one and every entry must be "before". Without the stay-on-top hint it is empty,
        // and one call would fail.
        const QStringList expected(onTop ? bridge.calls.size() : 0, QStringLiteral("before"));
        EXPECT_EQ(bridge.calls.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
        // With no calls at all the comparison above would hold too, so the counts are checked
        // separately.
        if (onTop) {
            EXPECT_GE(first, 1) << "asked before the first showing";
            EXPECT_GT(bridge.calls.size(), first) << "asked again before the second";
        }
    }
}

TEST(AppSortFilterProxyModel, WildcardHidesNoRowAndSortFollowsRoleNames)
{
    QStandardItemModel source;
    for (const char* name : {"Charlie", "alpha", "Bravo"})
        source.appendRow(new QStandardItem(QString::fromLatin1(name)));
    AppSortFilterProxyModel proxy;
    int modelSignals = 0;
    QObject::connect(&proxy, &AppSortFilterProxyModel::modelChanged, [&] { ++modelSignals; });
    proxy.setModel(nullptr);
    proxy.setSort(QStringLiteral("display")); // no model: nothing
    proxy.setModel(&source);
    proxy.setModel(&source);
    // One signal from four steps: setting null on a proxy without a model and setting the same
    // source twice change nothing.
    EXPECT_EQ(modelSignals, 1);
    int wildcardSignals = 0;
    QObject::connect(&proxy, &AppSortFilterProxyModel::wildcardChanged, [&] { ++wildcardSignals; });
    proxy.setWildcard(QStringLiteral("abc"));
    proxy.setWildcard(QStringLiteral("abc"));
    EXPECT_EQ(wildcardSignals, 1);
    // "abc" matches none of the three names, yet all the rows stay: the wildcard is stored and
    // announced but does not filter.
    EXPECT_EQ(proxy.rowCount(), 3);
    EXPECT_EQ(proxy.getGlobalCurrentIndex(2), 2);
    // Row 7 does not exist, which gives -1.
    EXPECT_EQ(proxy.getGlobalCurrentIndex(7), -1);
    // No role of that name above Qt::UserRole: the source order.
    proxy.setSort(QStringLiteral("display"));
    // Any sort by name would move "Charlie" from the first row, with or without regard to case, so
    // 0 and 1 here show that no sorting took place.
    EXPECT_EQ(proxy.getGlobalCurrentIndex(0), 0);
    EXPECT_EQ(proxy.getGlobalCurrentIndex(1), 1);
}

#include "tst_PickingSupportItems.moc"
