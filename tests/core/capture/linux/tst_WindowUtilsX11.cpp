/*
 * Puts real windows on the X server and checks which of them the window listing returns, with what
 * details, and how it counts the ones it leaves out; a table then checks which applications are
 * taken for our own. Positions are compared with what the server itself reports, pictures by the
 * colour of single pixels. The windows have to be up before the listing is taken, and the second
 * monitor has to start at x = 1920.
 */
#include "capture/linux/CompositeWindowStack.h"
#include "TestEnvironment.h"
#include "TestWindow.h"
#include "capture/WindowInfo.h"
#include "capture/linux/WindowUtilsX11.h"
#include "capture/linux/XcbConnection.h"

#include <QCoreApplication>
#include <QRasterWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {
// The window manager may place a window elsewhere than asked, so the checks take its rectangle
// from the server. Empty when the window has no placement.
QRect clientRect(quint32 window)
{
    QString error;
    auto connection = XcbConnection::open(&error);
    const auto place = CompositeWindowStack::placement(*connection, window);
    return place ? place->rect : QRect();
}

// Owns the listed objects and deletes them when it goes out of scope, so a pointer from find()
// must not outlive it.
struct WindowList
{
    QList<WindowInfo*> windows;
    ~WindowList() { qDeleteAll(windows); }
    WindowInfo* find(quint32 id) const
    {
        for (WindowInfo* info : windows) {
            if (info->hwnd() == qint64(id))
                return info;
        }
        return nullptr;
    }
};

// Each channel may be off by up to 7, which leaves room for scaling: red 248 passes for 255, 247
// does not. Alpha is ignored.
bool near(QRgb pixel, const QColor& color)
{
    return std::abs(qRed(pixel) - color.red()) < 8 && std::abs(qGreen(pixel) - color.green()) < 8
        && std::abs(qBlue(pixel) - color.blue()) < 8;
}
}

TEST(WindowUtilsX11, ListsWindowsWithTheirDetailsAndFiltersTheRest)
{
    TestWindow::Options iconOptions = TestWindow::foreignOptions(QStringLiteral("Korvanta list A"), QColor(255, 0, 0), QRect(150, 120, 320, 200));
    iconOptions.icon = true;
    TestWindow withIcon(iconOptions);
    TestWindow onSecond(TestWindow::foreignOptions(QStringLiteral("list B"), QColor(0, 0, 255), QRect(1920 + 400, 300, 1000, 500)));
    TestWindow smallest(TestWindow::foreignOptions(QStringLiteral("list 41"), QColor(0, 255, 0), QRect(700, 600, 41, 41)));
    // Too small in one direction is enough to be left out: 40 wide here, 40 high in the next,
    // while 41 x 41 above stays in.
    TestWindow narrow(TestWindow::foreignOptions(QStringLiteral("list 40x300"), QColor(0, 255, 0), QRect(800, 500, 40, 300)));
    TestWindow flat(TestWindow::foreignOptions(QStringLiteral("list 300x40"), QColor(0, 255, 0), QRect(900, 500, 300, 40)));
    TestWindow untitled(TestWindow::foreignOptions(QString(), QColor(255, 255, 0), QRect(600, 150, 200, 120)));
    TestWindow::Options dockOptions = TestWindow::foreignOptions(QStringLiteral("list dock"), QColor(0, 255, 255), QRect(1200, 100, 200, 100));
    dockOptions.windowType = QStringLiteral("dock");
    TestWindow dock(dockOptions);
    TestWindow::Options siblingOptions = TestWindow::foreignOptions(QStringLiteral("list sibling"), QColor(0, 255, 255), QRect(1200, 300, 200, 100));
    siblingOptions.program.clear(); // runs from beside this test: one of ours
    TestWindow sibling(siblingOptions);
    for (TestWindow* window : {&withIcon, &onSecond, &smallest, &narrow, &flat, &untitled, &dock, &sibling})
        ASSERT_TRUE(window->show()) << window->options().title.toStdString();
    // A cover over the first window: its thumbnail must still show its own colour.
    TestWindow::Options coverOptions = TestWindow::foreignOptions(QStringLiteral("cover"), QColor(255, 0, 255), QRect(100, 100, 420, 260));
    // Keeps the window manager from moving or framing the cover. It spans x 100 to 519 and y 100
    // to 359; the window beneath was asked for at 150 to 469 and 120 to 319.
    coverOptions.overrideRedirect = true;
    TestWindow cover(coverOptions);
    ASSERT_TRUE(cover.show());
    QRasterWindow own;
    own.setTitle(QStringLiteral("list own"));
    own.resize(200, 150);
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    QTest::qWait(300);

    WindowUtilsX11::WindowEnumerationDiagnostics diagnostics;
    diagnostics.skipOwner = 99; // every call starts afresh
    WindowList list;
    list.windows = WindowUtilsX11::getAvailableWindows(&diagnostics);
    EXPECT_TRUE(diagnostics.attempted);
    EXPECT_TRUE(diagnostics.usedScreenCaptureKit);
    EXPECT_TRUE(diagnostics.offscreenEnabled);
    EXPECT_FALSE(diagnostics.failed);
    EXPECT_EQ(diagnostics.kept, list.windows.size());
    // The narrow and the flat window make the 2. These are lower bounds, as other windows on the
    // server may be skipped too.
    EXPECT_GE(diagnostics.skipBounds, 2);
    EXPECT_GE(diagnostics.skipOwner, 1);
    EXPECT_GE(diagnostics.skipSiblingApp, 1);
    EXPECT_GE(diagnostics.skipSelfProcess, 1);
    // Each window found is counted once, as kept or under one reason. The 99 put into skipOwner
    // earlier would break this sum if it were not reset.
    EXPECT_EQ(diagnostics.raw, diagnostics.kept + diagnostics.skipOwner + diagnostics.skipBounds + diagnostics.skipWindowId
                                   + diagnostics.skipSelfProcess + diagnostics.skipSiblingApp + diagnostics.skipMissingThumbnail);

    for (TestWindow* gone : {&narrow, &flat, &dock, &sibling})
        EXPECT_FALSE(list.find(gone->windowId())) << gone->options().title.toStdString();
    EXPECT_FALSE(list.find(quint32(own.winId())));
    EXPECT_TRUE(list.find(smallest.windowId())) << "41 x 41 is big enough";

    WindowInfo* a = list.find(withIcon.windowId());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->title(), QStringLiteral("Korvanta list A"));
    EXPECT_EQ(a->processName(), QStringLiteral("korvanta_testwindow"));
    EXPECT_EQ(a->className(), QStringLiteral("X11Window"));
    const QRect aRect = clientRect(withIcon.windowId());
    EXPECT_EQ(QRect(a->globalX(), a->globalY(), a->width(), a->height()), aRect);
    EXPECT_EQ(a->width(), 320);
    EXPECT_EQ(a->height(), 200);
    EXPECT_EQ(a->screenIndex(), 0);
    EXPECT_EQ(QPoint(a->x(), a->y()), aRect.topLeft());
    // 320 x 200 is scaled up by 1.25 to 400 wide. Pixel (5, 5) comes from about (4, 4) in the
    // window, so a frame or the cover would show there.
    EXPECT_EQ(a->thumbnail().size(), QSize(400, 250));
    EXPECT_TRUE(near(a->thumbnail().pixel(200, 125), Qt::red));
    EXPECT_TRUE(near(a->thumbnail().pixel(5, 5), Qt::red));
    EXPECT_EQ(a->icon().size(), QSize(32, 32));
    EXPECT_TRUE(near(a->icon().pixel(16, 16), Qt::red));

    WindowInfo* b = list.find(onSecond.windowId());
    ASSERT_TRUE(b);
    const QRect bRect = clientRect(onSecond.windowId());
    EXPECT_EQ(b->screenIndex(), 1);
    // x() counts from the left edge of the window's own monitor, globalX() from that of the whole
    // desktop: 2320 becomes 400.
    EXPECT_EQ(b->x(), bRect.x() - 1920);
    EXPECT_EQ(b->globalX(), bRect.x());
    EXPECT_EQ(b->thumbnail().size(), QSize(400, 200));
    EXPECT_TRUE(b->icon().isNull());

    WindowInfo* noTitle = list.find(untitled.windowId());
    ASSERT_TRUE(noTitle);
    // An empty title falls back to the process name.
    EXPECT_EQ(noTitle->title(), QStringLiteral("korvanta_testwindow"));

    // Without a diagnostics record the same list comes back.
    WindowList again;
    again.windows = WindowUtilsX11::getAvailableWindows(nullptr);
    EXPECT_TRUE(again.find(withIcon.windowId()));
    EXPECT_FALSE(again.find(sibling.windowId()));
}

TEST(WindowUtilsX11, SiblingApplicationsNeedNameAndPlace)
{
    const QString here = QCoreApplication::applicationDirPath();
    struct Case {
        QString owner;
        QString windowClass;
        QString executable;
        bool sibling;
    };
    // A name of ours has to appear, in whatever letter case, in the owner, the window class or the
    // executable's file name, and the executable has to lie beside this program. Rows two and
    // three match by class alone and by file name alone; the last three fail for another
    // directory, no such name, and no path.
    const Case cases[] = {
        {QStringLiteral("KorVanta-Editor"), QString(), here + QStringLiteral("/KorvantaEditUI"), true},
        {QStringLiteral("tool"), QStringLiteral("BrisVale"), here + QStringLiteral("/tool"), true},
        {QStringLiteral("tool"), QString(), here + QStringLiteral("/korvanta-helper.bin"), true},
        {QStringLiteral("korvanta"), QString(), QStringLiteral("/opt/other/korvanta"), false},
        {QStringLiteral("tool"), QStringLiteral("Tool"), here + QStringLiteral("/tool"), false},
        {QStringLiteral("korvanta"), QString(), QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowUtilsX11::isOwnOrSiblingApplication(c.owner, c.windowClass, c.executable), c.sibling)
            << c.owner.toStdString() << " " << c.executable.toStdString();
}
