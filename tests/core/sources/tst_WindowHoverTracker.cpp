// The window under the pointer, polled on the test X server with helper windows and xdotool.
#include "TestEnvironment.h"
#include "TestWindow.h"
#include "CapturedMessages.h"
#include "sources/WindowHoverTracker.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// A failing xdotool marks the test as failed, but ASSERT_EQ in a void helper returns only from the
// helper, so the calling test runs on.
void movePointer(int x, int y)
{
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("xdotool"),
                                   {QStringLiteral("mousemove"), QString::number(x), QString::number(y)}),
              0);
}

// Gives 0 while no window is hovered, so a polled condition can compare ids without checking for
// null first.
qint64 hoveredId(const WindowHoverTracker& tracker)
{
    return tracker.hoveredWindowInfo() ? tracker.hoveredWindowInfo()->hwnd() : 0;
}

} // namespace

TEST(WindowHoverTracker, StartAndStopKeepTheirIntervalSignalsAndMessages)
{
    movePointer(1700, 500); // over no window
    CapturedMessages messages;
    WindowHoverTracker tracker;
    QSignalSpy enabled(&tracker, &WindowHoverTracker::isEnabledChanged);
    QSignalSpy hovered(&tracker, &WindowHoverTracker::hoveredWindowInfoChanged);

    // Stopping a tracker that was never started is silent: no signal and no message.
    tracker.stopTracking();
    EXPECT_EQ(enabled.count(), 0);
    EXPECT_TRUE(messages.messages().isEmpty());

    tracker.startTracking(100);
    // A second start while running changes nothing but the log: the interval stays at 100 and
    // isEnabledChanged has fired once.
    tracker.startTracking(50);
    EXPECT_EQ(messages.count(QtDebugMsg, QStringLiteral("窗口悬停追踪已经在运行中")), 1);
    EXPECT_EQ(messages.count(QtDebugMsg, QStringLiteral("窗口悬停追踪已启动，检测间隔: 100 ms")), 1);
    ASSERT_NE(tracker.findChild<QTimer*>(), nullptr);
    EXPECT_EQ(tracker.findChild<QTimer*>()->interval(), 100);
    EXPECT_TRUE(tracker.isEnabled());
    EXPECT_EQ(enabled.count(), 1);

    tracker.stopTracking();
    EXPECT_EQ(messages.count(QtDebugMsg, QStringLiteral("窗口悬停追踪已停止")), 1);
    tracker.startTracking(50);
    EXPECT_EQ(tracker.findChild<QTimer*>()->interval(), 50);
    // Start, stop and start again make three changes.
    EXPECT_EQ(enabled.count(), 3);
    // The condition never holds, so this waits out the full 200 ms, time for several polls at 50
    // ms. Going from no window to no window is no change, hence no signal.
    TestEnvironment::waitFor([] { return false; }, 200);
    EXPECT_EQ(tracker.hoveredWindowInfo(), nullptr);
    EXPECT_EQ(hovered.count(), 0);
}

TEST(WindowHoverTracker, FollowsTheTopWindowUnderThePointer)
{
    TestWindow first(TestWindow::foreignOptions(QStringLiteral("hover-first"), Qt::red, QRect(200, 200, 300, 200)));
    TestWindow second(TestWindow::foreignOptions(QStringLiteral("hover-second"), Qt::blue, QRect(700, 200, 300, 200)));
    ASSERT_TRUE(first.show());
    ASSERT_TRUE(second.show());
    // The point (350, 320) lies inside the first window, requested at 200 to 500 across and 200 to
    // 400 down.
    movePointer(350, 320);

    WindowHoverTracker tracker;
    QSignalSpy hovered(&tracker, &WindowHoverTracker::hoveredWindowInfoChanged);
    tracker.startTracking(30);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return hoveredId(tracker) == first.windowId(); }, 3000));
    // If the tracker replaced and deleted this record, the QPointer would turn null and the
    // comparison below would fail instead of using a dangling pointer.
    const QPointer<WindowInfo> record = tracker.hoveredWindowInfo();
    EXPECT_EQ(record->title(), QStringLiteral("hover-first"));
    EXPECT_EQ(record->width(), 300);
    EXPECT_EQ(record->height(), 200);

    // Polling the same window keeps its record and announces nothing new.
    TestEnvironment::waitFor([] { return false; }, 200);
    EXPECT_EQ(tracker.hoveredWindowInfo(), record.data());
    EXPECT_EQ(hovered.count(), 1);

    // The window manager's title bar belongs to its window.
    movePointer(record->globalX() + 40, record->globalY() - 4);
    TestEnvironment::waitFor([] { return false; }, 150);
    EXPECT_EQ(hoveredId(tracker), first.windowId());

    // This program's own windows (a picking overlay) are looked through.
    QWidget overlay;
    overlay.setWindowTitle(QStringLiteral("overlay"));
    overlay.setGeometry(record->globalX() + 50, record->globalY() + 50, 120, 80);
    overlay.show();
    // isVisible() can be true before the X server shows the window. Without waiting for exposure,
    // the pointer could get there before the overlay and the check would pass without testing
    // anything.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return overlay.isVisible() && overlay.windowHandle()->isExposed(); }, 3000));
    movePointer(record->globalX() + 100, record->globalY() + 80);
    TestEnvironment::waitFor([] { return false; }, 150);
    EXPECT_EQ(hoveredId(tracker), first.windowId());
    EXPECT_EQ(hovered.count(), 1);
    overlay.close();

    movePointer(850, 300);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return hoveredId(tracker) == second.windowId(); }, 3000));
    // Moving straight from one window to the other is a single change, with no step through null
    // in between.
    EXPECT_EQ(hovered.count(), 2);
    EXPECT_EQ(tracker.hoveredWindowInfo()->title(), QStringLiteral("hover-second"));

    movePointer(1700, 500);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return tracker.hoveredWindowInfo() == nullptr; }, 3000));
    EXPECT_EQ(hovered.count(), 3);

    movePointer(850, 300);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return hoveredId(tracker) == second.windowId(); }, 3000));
    tracker.stopTracking();
    EXPECT_EQ(tracker.hoveredWindowInfo(), nullptr);
    // The five changes are first, second, none, second again, and the null set by stopTracking().
    EXPECT_EQ(hovered.count(), 5);
}
