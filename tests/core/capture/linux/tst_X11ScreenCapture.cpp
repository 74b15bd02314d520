#include "capture/CaptureExclusionRegistry.h"
#include "capture/linux/CompositeWindowStack.h"
#include "capture/PixelFrameData.h"
#include "PrivateXServer.h"
#include "SharedMemorySegments.h"
#include "TestEnvironment.h"
#include "TestWindow.h"
#include "capture/linux/X11CaptureStream.h"
#include "capture/linux/X11DisplaySource.h"
#include "capture/linux/X11ScreenCapture.h"
#include "capture/linux/X11ScreenGrab.h"
#include "capture/linux/XcbConnection.h"

#include <QColor>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {
QColor pixelAt(const PixelBuffer& buffer, int x, int y)
{
    const std::uint8_t* p = buffer.planeData(0) + std::size_t(y) * buffer.planeStride(0) + std::size_t(x) * 4;
    return QColor(p[2], p[1], p[0], p[3]);
}

// Takes every frame on the test thread, keeps the newest buffer and deletes the frame, as
// the record controller does.
class FrameCollector : public QObject
{
public:
    explicit FrameCollector(ScreenCapture* capture)
    {
        QObject::connect(capture, &ScreenCapture::frameCaptured, this, [this](FrameData* frame) {
            ++count;
            timestamps.append(frame->timestampMs());
            last = PixelBufferRef(static_cast<PixelFrameData*>(frame)->getPixelBuffer());
            lastSize = frame->size();
            lastGeometry = frame->geometry();
            lastLayer = frame->layerId();
            lastType = frame->getPlatformType();
            lastSource = frame->sourceType();
            lastFormat = frame->textureFormat();
            delete frame;
        }, Qt::QueuedConnection);
    }

    // Waits for n more frames; true when they came.
    bool waitFrames(int n, int timeoutMs = 10000)
    {
        const int target = count + n;
        return TestEnvironment::waitFor([&] { return count >= target; }, timeoutMs);
    }
    // Waits for a frame in which the pixel at (x, y) is near colour.
    bool waitForColor(int x, int y, const QColor& color, int maxFrames, int* framesTaken = nullptr)
    {
        for (int i = 0; i < maxFrames; ++i) {
            if (!waitFrames(1))
                return false;
            if (isNear(pixelAt(*last, x, y), color)) {
                if (framesTaken)
                    *framesTaken = i + 1;
                return true;
            }
        }
        return false;
    }
    static bool isNear(const QColor& a, const QColor& b)
    {
        return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
    }

    int count = 0;
    QList<qint64> timestamps;
    PixelBufferRef last;
    QSize lastSize;
    QRect lastGeometry;
    QString lastLayer;
    QString lastType;
    FrameData::SourceType lastSource = FrameData::SourceType_Text;
    FrameData::TextureFormat lastFormat = FrameData::TextureFormat_RGBA8;
};

TestWindow::Options windowOptions(const QColor& color, const QRect& geometry, bool overrideRedirect)
{
    TestWindow::Options options;
    options.color = color;
    options.geometry = geometry;
    options.overrideRedirect = overrideRedirect;
    return options;
}
}

TEST(X11ScreenCapture, FramesShowTheDisplayFoundByName)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    ASSERT_EQ(QGuiApplication::screens().at(1)->name(), QStringLiteral("KV-2"));
    // On the second monitor, 300 px in: the frame must show it 300 px in as well.
    TestWindow window(windowOptions(QColor(255, 0, 0), QRect(1920 + 300, 200, 160, 120), true));
    ASSERT_TRUE(window.show());

    X11ScreenCapture capture;
    FrameCollector frames(&capture);
    capture.setCaptureFps(20);
    ASSERT_TRUE(capture.start(1, QRect(), QStringLiteral("layer_7")));
    EXPECT_TRUE(capture.isCapturing());
    EXPECT_EQ(capture.screenIndex(), 1);
    ASSERT_TRUE(frames.waitForColor(300 + 80, 200 + 60, Qt::red, 20));
    EXPECT_FALSE(FrameCollector::isNear(pixelAt(*frames.last, 300 - 5, 200 + 60), Qt::red));
    EXPECT_FALSE(FrameCollector::isNear(pixelAt(*frames.last, 300 + 80, 200 - 5), Qt::red));
    EXPECT_EQ(frames.lastSize, QSize(1920, 1080));
    EXPECT_EQ(frames.last->size(), QSize(1920, 1080));
    EXPECT_EQ(frames.lastGeometry, QRect(1920, 0, 1920, 1080));
    EXPECT_EQ(frames.lastLayer, QStringLiteral("layer_7"));
    EXPECT_EQ(frames.lastType, QStringLiteral("linux"));
    EXPECT_EQ(frames.lastSource, FrameData::SourceType_Screen);
    EXPECT_EQ(frames.lastFormat, FrameData::TextureFormat_BGRA8);
    for (int y = 0; y < 1080; y += 97) {
        for (int x = 0; x < 1920; x += 131)
            ASSERT_EQ(pixelAt(*frames.last, x, y).alpha(), 255) << x << "," << y;
    }

    // The rate: timestamps over three seconds, within 10 %.
    frames.timestamps.clear();
    ASSERT_TRUE(frames.waitFrames(61, 10000));
    const double seconds = (frames.timestamps.last() - frames.timestamps.first()) / 1000.0;
    const double rate = (frames.timestamps.size() - 1) / seconds;
    EXPECT_NEAR(rate, 20.0, 2.0);

    QSignalSpy stopped(&capture, &ScreenCapture::captureStopped);
    capture.stop();
    EXPECT_FALSE(capture.isCapturing());
    EXPECT_EQ(stopped.count(), 1);
    capture.stop();
    EXPECT_EQ(stopped.count(), 1);
}

// Once stop returns no frame comes, and the capture has given its shared memory back: its
// segments are detached here at once and gone once the X server has let go of them too.
// Started again, it captures as before.
TEST(X11ScreenCapture, NoFrameAfterStopReturnsAndItsSharedMemoryIsGivenBack)
{
    const int attachedBefore = SharedMemorySegments::attached();
    const QSet<int> madeBefore = SharedMemorySegments::made();
    X11ScreenCapture capture;
    std::atomic<int> emitted{0};
    // Direct: counts on the capture thread, the moment a frame is emitted.
    QObject::connect(&capture, &ScreenCapture::frameCaptured, &capture, [&](FrameData* frame) {
        ++emitted;
        delete frame;
    }, Qt::DirectConnection);
    capture.setCaptureFps(120);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_TRUE(capture.start(round % 2, QRect(), QStringLiteral("layer_1")));
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return emitted > 3; }, 5000));
        EXPECT_GT(SharedMemorySegments::attached(), attachedBefore);
        EXPECT_GT(SharedMemorySegments::madeSince(madeBefore), 0);
        capture.stop();
        const int atStop = emitted;
        EXPECT_EQ(SharedMemorySegments::attached(), attachedBefore);
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return SharedMemorySegments::madeSince(madeBefore) == 0; }, 5000))
            << SharedMemorySegments::madeSince(madeBefore) << " segments left on the server";
        QTest::qWait(150);
        EXPECT_EQ(emitted, atStop);
        emitted = 0;
    }
}

TEST(X11ScreenCapture, StartFailuresReportTheirTexts)
{
    X11ScreenCapture capture;
    QSignalSpy failed(&capture, &ScreenCapture::captureFailed);
    struct Case {
        int index;
        QString text;
    };
    const Case cases[] = {
        {3, QStringLiteral("无效屏幕索引: 3, 可用屏幕数量: 2")},
        {-1, QStringLiteral("无效屏幕索引: -1, 可用屏幕数量: 2")},
    };
    for (const Case& c : cases) {
        failed.clear();
        EXPECT_FALSE(capture.start(c.index, QRect(), QStringLiteral("layer_1")));
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed.at(0).at(0).toString(), c.text);
        EXPECT_FALSE(capture.isCapturing());
    }

    ASSERT_TRUE(capture.start(0, QRect(), QStringLiteral("layer_1")));
    failed.clear();
    EXPECT_FALSE(capture.start(1, QRect(), QStringLiteral("layer_2")));
    EXPECT_FALSE(capture.startWindow(42, QStringLiteral("layer_2")));
    ASSERT_EQ(failed.count(), 2);
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("屏幕捕获已在运行中"));
    EXPECT_EQ(failed.at(1).at(0).toString(), QStringLiteral("屏幕捕获已在运行中"));
    // The running capture keeps its display and layer.
    EXPECT_EQ(capture.screenIndex(), 0);
    EXPECT_EQ(capture.layerId(), QStringLiteral("layer_1"));
    EXPECT_TRUE(capture.isCapturing());
    capture.stop();

    failed.clear();
    EXPECT_FALSE(capture.startWindow(0, QStringLiteral("layer_3")));
    EXPECT_FALSE(capture.startWindow(0x7ffffff0, QStringLiteral("layer_3")));
    ASSERT_EQ(failed.count(), 2);
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("无效窗口句柄"));
    EXPECT_TRUE(failed.at(1).at(0).toString().startsWith(
        QStringLiteral("未在 X11 可共享窗口列表中找到目标窗口(id=2147483632)")));
}

TEST(X11ScreenCapture, ExcludedWindowLeavesTheFrameWithItsFrameAndReturns)
{
    // A green window beneath, a framed red one above it; excluding the red one must show the
    // green one in its place, decorations included, and bring it back when it is removed.
    // Both are framed by the window manager, which stacks the later one on top.
    TestWindow below(windowOptions(QColor(0, 200, 0), QRect(200, 150, 700, 500), false));
    ASSERT_TRUE(below.show());
    TestWindow::Options redOptions = windowOptions(QColor(255, 0, 0), QRect(300, 250, 300, 200), false);
    redOptions.title = QStringLiteral("korvanta-excluded");
    TestWindow red(redOptions);
    ASSERT_TRUE(red.show());

    QString error;
    auto connection = XcbConnection::open(&error);
    ASSERT_TRUE(connection) << error.toStdString();
    auto stack = CompositeWindowStack::create(connection, &error);
    ASSERT_TRUE(stack);
    const xcb_window_t frameWindow = stack->topLevelOf(red.windowId());
    QRect frameRect;
    for (const auto& topLevel : stack->mappedTopLevels()) {
        if (topLevel.window == frameWindow)
            frameRect = topLevel.rect;
    }
    stack.reset();
    ASSERT_FALSE(frameRect.isEmpty());
    ASSERT_TRUE(QRect(220, 190, 660, 440).contains(frameRect)) << "the frame must lie on the green window";

    X11ScreenCapture capture;
    FrameCollector frames(&capture);
    capture.setCaptureFps(30);
    ASSERT_TRUE(capture.start(0, QRect(), QStringLiteral("layer_1")));
    const QPoint redCentre = QRect(300, 250, 300, 200).center();
    ASSERT_TRUE(frames.waitForColor(redCentre.x(), redCentre.y(), Qt::red, 30));

    CaptureExclusionRegistry::addWindow(red.windowId());
    int taken = 0;
    EXPECT_TRUE(frames.waitForColor(redCentre.x(), redCentre.y(), QColor(0, 200, 0), 5, &taken));
    for (int y = frameRect.top(); y <= frameRect.bottom(); y += 7) {
        for (int x = frameRect.left(); x <= frameRect.right(); x += 7)
            ASSERT_TRUE(FrameCollector::isNear(pixelAt(*frames.last, x, y), QColor(0, 200, 0))) << x << "," << y;
    }
    // Outside the excluded frame the picture is the plain grab.
    EXPECT_TRUE(FrameCollector::isNear(pixelAt(*frames.last, 250, 220), QColor(0, 200, 0)));

    // Hidden and shown again, the window is framed anew by the window manager: still left out.
    const QString id = QString::number(red.windowId());
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("xdotool"), {QStringLiteral("windowunmap"), QStringLiteral("--sync"), id}), 0);
    ASSERT_TRUE(frames.waitFrames(3));
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("xdotool"), {QStringLiteral("windowmap"), QStringLiteral("--sync"), id}), 0);
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        const QImage screen = X11ScreenGrab::grab(QStringLiteral("KV-1"));
        return !screen.isNull() && FrameCollector::isNear(screen.pixelColor(redCentre), Qt::red);
    }, 5000)) << "the window did not come back";
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(frames.waitFrames(1));
        ASSERT_TRUE(FrameCollector::isNear(pixelAt(*frames.last, redCentre.x(), redCentre.y()), QColor(0, 200, 0)))
            << "frame " << i << " after the window came back";
    }

    CaptureExclusionRegistry::removeWindow(red.windowId());
    EXPECT_TRUE(frames.waitForColor(redCentre.x(), redCentre.y(), Qt::red, 5));
    capture.stop();
}

namespace {
// Publishes a wallpaper pixmap of one colour as wallpaper setters do, for as long as it lives.
class PublishedWallpaper
{
public:
    PublishedWallpaper(XcbConnection& connection, const QColor& color)
        : m_connection(connection)
    {
        xcb_connection_t* c = connection.get();
        const xcb_screen_t* screen = connection.screen();
        m_pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, screen->root_depth, m_pixmap, screen->root, screen->width_in_pixels,
                          screen->height_in_pixels);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        const uint32_t pixel = (uint32_t(color.red()) << 16) | (uint32_t(color.green()) << 8) | uint32_t(color.blue());
        xcb_create_gc(c, gc, m_pixmap, XCB_GC_FOREGROUND, &pixel);
        const xcb_rectangle_t all = {0, 0, screen->width_in_pixels, screen->height_in_pixels};
        xcb_poly_fill_rectangle(c, m_pixmap, gc, 1, &all);
        xcb_free_gc(c, gc);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, connection.atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP,
                            32, 1, &m_pixmap);
        connection.sync();
    }
    ~PublishedWallpaper()
    {
        xcb_connection_t* c = m_connection.get();
        xcb_delete_property(c, m_connection.root(), m_connection.atom("_XROOTPMAP_ID"));
        xcb_free_pixmap(c, m_pixmap);
        m_connection.sync();
    }

private:
    XcbConnection& m_connection;
    xcb_pixmap_t m_pixmap = 0;
};

void setRootColour(const char* colour)
{
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QLatin1String(colour)}), 0);
}

// Runs one test of this program on an X server of its own, two monitors "A" and "B" side by
// side and no window or compositing manager.
void runOnServerWithoutCompositor(const char* test)
{
    PrivateXServer server(QSize(3840, 1080));
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.addMonitor("A", QRect(0, 0, 1920, 1080), "screen"));
    ASSERT_TRUE(server.addMonitor("B", QRect(1920, 0, 1920, 1080)));
    QByteArray output;
    const int status = server.runTests(test, &output);
    EXPECT_EQ(status, 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}
} // namespace

// An excluded window over the bare desktop: its place shows the desktop's background, the
// published wallpaper where there is one, else the root window's own colour. Where a compositing
// manager runs (as on the shared test server), the bare root is painted by the compositor, so
// the root's own colour is checked on a server without one.
TEST(X11ScreenCapture, ExcludedWindowOverTheDesktopWithoutACompositor)
{
    if (PrivateXServer::onPrivateServer())
        GTEST_SKIP() << "runs the checks below, not itself";
    runOnServerWithoutCompositor("X11ScreenCapture.ExcludedWindowOverTheDesktopShowsItsBackground");
}

TEST(X11ScreenCapture, ExcludedWindowOverTheDesktopShowsThePublishedWallpaper)
{
    QString error;
    auto connection = XcbConnection::open(&error);
    ASSERT_TRUE(connection) << error.toStdString();
    TestWindow excluded(windowOptions(QColor(255, 0, 0), QRect(1200, 300, 300, 200), true));
    ASSERT_TRUE(excluded.show());
    X11ScreenCapture capture;
    FrameCollector frames(&capture);
    capture.setCaptureFps(30);
    ASSERT_TRUE(capture.start(0, QRect(), QStringLiteral("layer_1")));
    const QPoint centre(1350, 400);
    ASSERT_TRUE(frames.waitForColor(centre.x(), centre.y(), Qt::red, 30));
    {
        PublishedWallpaper wallpaper(*connection, QColor(0x20, 0xc0, 0x60));
        CaptureExclusionRegistry::addWindow(excluded.windowId());
        EXPECT_TRUE(frames.waitForColor(centre.x(), centre.y(), QColor(0x20, 0xc0, 0x60), 10)) << "the wallpaper";
        // A new wallpaper is seen as soon as it is published.
        PublishedWallpaper next(*connection, QColor(0xc0, 0x60, 0x20));
        EXPECT_TRUE(frames.waitForColor(centre.x(), centre.y(), QColor(0xc0, 0x60, 0x20), 10)) << "the next one";
    }
    CaptureExclusionRegistry::removeWindow(excluded.windowId());
    EXPECT_TRUE(frames.waitForColor(centre.x(), centre.y(), Qt::red, 10));
    capture.stop();
}

TEST(X11ScreenCapture, ExcludedWindowOverTheDesktopShowsItsBackground)
{
    if (!PrivateXServer::onPrivateServer())
        GTEST_SKIP() << "needs a server without a compositing manager";
    QString error;
    auto connection = XcbConnection::open(&error);
    ASSERT_TRUE(connection) << error.toStdString();
    xcb_delete_property(connection->get(), connection->root(), connection->atom("_XROOTPMAP_ID"));
    setRootColour("#3050a0");
    TestWindow excluded(windowOptions(QColor(255, 0, 0), QRect(1200, 300, 300, 200), true));
    ASSERT_TRUE(excluded.show());

    X11ScreenCapture capture;
    FrameCollector frames(&capture);
    capture.setCaptureFps(30);
    ASSERT_TRUE(capture.start(0, QRect(), QStringLiteral("layer_1")));
    const QPoint centre(1350, 400);
    ASSERT_TRUE(frames.waitForColor(centre.x(), centre.y(), Qt::red, 30));
    CaptureExclusionRegistry::addWindow(excluded.windowId());
    EXPECT_TRUE(frames.waitForColor(centre.x(), centre.y(), QColor(0x30, 0x50, 0xa0), 10)) << "the root's colour";
    EXPECT_TRUE(FrameCollector::isNear(pixelAt(*frames.last, 1201, 301), QColor(0x30, 0x50, 0xa0)))
        << pixelAt(*frames.last, 1201, 301).name().toStdString();
    EXPECT_TRUE(FrameCollector::isNear(pixelAt(*frames.last, 1498, 498), QColor(0x30, 0x50, 0xa0)))
        << pixelAt(*frames.last, 1498, 498).name().toStdString();
    {
        PublishedWallpaper wallpaper(*connection, QColor(0x20, 0xc0, 0x60));
        EXPECT_TRUE(frames.waitForColor(centre.x(), centre.y(), QColor(0x20, 0xc0, 0x60), 10)) << "the wallpaper";
    }
    EXPECT_TRUE(frames.waitForColor(centre.x(), centre.y(), QColor(0x30, 0x50, 0xa0), 10)) << "wallpaper gone";
    CaptureExclusionRegistry::removeWindow(excluded.windowId());
    EXPECT_TRUE(frames.waitForColor(centre.x(), centre.y(), Qt::red, 10));
    capture.stop();
    setRootColour("black");
}

TEST(X11ScreenCapture, CoveredWindowCapturedAloneShowsItsOwnColour)
{
    TestWindow target(windowOptions(QColor(255, 0, 0), QRect(500, 300, 240, 180), true));
    ASSERT_TRUE(target.show());
    TestWindow cover(windowOptions(QColor(0, 0, 255), QRect(450, 250, 400, 300), true));
    ASSERT_TRUE(cover.show());

    X11ScreenCapture capture;
    FrameCollector frames(&capture);
    QSignalSpy stopped(&capture, &ScreenCapture::captureStopped);
    ASSERT_TRUE(capture.startWindow(target.windowId(), QStringLiteral("layer_9")));
    EXPECT_EQ(capture.screenIndex(), 0);
    ASSERT_TRUE(frames.waitForColor(120, 90, Qt::red, 30));
    EXPECT_EQ(frames.lastSize, QSize(240, 180));
    EXPECT_EQ(frames.lastGeometry, QGuiApplication::screens().at(0)->geometry());
    EXPECT_TRUE(FrameCollector::isNear(pixelAt(*frames.last, 0, 0), Qt::red));
    EXPECT_TRUE(FrameCollector::isNear(pixelAt(*frames.last, 239, 179), Qt::red));
    EXPECT_EQ(pixelAt(*frames.last, 5, 5).alpha(), 255);

    // Registry changes do not touch a window capture.
    CaptureExclusionRegistry::addWindow(target.windowId());
    EXPECT_TRUE(frames.waitForColor(120, 90, Qt::red, 3));
    CaptureExclusionRegistry::removeWindow(target.windowId());

    capture.stop();
    EXPECT_EQ(stopped.count(), 1);
}

TEST(X11ScreenCapture, ClosedWindowEndsTheCaptureWithOneFailure)
{
    TestWindow target(windowOptions(QColor(255, 0, 255), QRect(100, 600, 120, 100), true));
    ASSERT_TRUE(target.show());
    X11ScreenCapture capture;
    FrameCollector frames(&capture);
    QSignalSpy failed(&capture, &ScreenCapture::captureFailed);
    QSignalSpy stopped(&capture, &ScreenCapture::captureStopped);
    ASSERT_TRUE(capture.startWindow(target.windowId(), QStringLiteral("layer_2")));
    ASSERT_TRUE(frames.waitFrames(2));
    target.close();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return failed.count() > 0; }, 5000));
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("X11 stream error: the window was closed"));
    EXPECT_FALSE(capture.isCapturing());
    capture.stop();
    QTest::qWait(100);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(stopped.count(), 0);
}

// Servers without shared pixmaps: RENDER draws server-side, shm_get_image copies it over.
TEST(X11CaptureStream, GrabsThroughSharedMemoryWithAndWithoutSharedPixmaps)
{
    TestWindow window(windowOptions(QColor(0, 0, 255), QRect(1000, 500, 100, 80), true));
    ASSERT_TRUE(window.show());
    for (const bool sharedPixmaps : {true, false}) {
        X11CaptureStream stream(QStringLiteral("com.korvanta.test.grab"), 30, QSize(1920, 1080),
                                std::make_unique<X11DisplaySource>(QStringLiteral("KV-1"), QSet<quint32>(), QSize(1920, 1080)),
                                sharedPixmaps);
        std::mutex mutex;
        PixelBufferRef last;
        CaptureStream::Handlers handlers;
        handlers.frame = [&](PixelBufferRef buffer, qint64) {
            std::lock_guard lock(mutex);
            last = std::move(buffer);
        };
        CaptureStreamError error;
        ASSERT_TRUE(stream.start(handlers, &error)) << error.description.toStdString();
        EXPECT_EQ(stream.usesSharedPixmaps(), sharedPixmaps);
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            std::lock_guard lock(mutex);
            return last && FrameCollector::isNear(pixelAt(*last, 1050, 540), Qt::blue);
        }, 5000)) << "shared pixmaps " << sharedPixmaps;
        stream.stop();
        std::lock_guard lock(mutex);
        EXPECT_EQ(pixelAt(*last, 1050, 540).alpha(), 255);
        EXPECT_FALSE(FrameCollector::isNear(pixelAt(*last, 990, 540), Qt::blue));
    }
}

namespace {
// A plain window of one colour made on a connection of the test's own, so that it can be
// recoloured, moved and hidden at once (the server paints its background itself).
class PlainWindow
{
public:
    PlainWindow(XcbConnection& connection, const QRect& geometry, const QColor& color)
        : m_connection(connection)
        , m_window(xcb_generate_id(connection.get()))
        , m_rect(geometry)
        , m_colour(color)
    {
        const uint32_t values[] = {pixel(color), 1};
        xcb_create_window(connection.get(), XCB_COPY_FROM_PARENT, m_window, connection.root(), int16_t(geometry.x()),
                          int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(connection.get(), m_window);
        connection.sync();
    }
    ~PlainWindow()
    {
        xcb_destroy_window(m_connection.get(), m_window);
        m_connection.sync();
    }
    void recolour(const QColor& color)
    {
        m_colour = color;
        const uint32_t value = pixel(color);
        xcb_change_window_attributes(m_connection.get(), m_window, XCB_CW_BACK_PIXEL, &value);
        xcb_clear_area(m_connection.get(), 0, m_window, 0, 0, 0, 0);
        m_connection.sync();
    }
    void move(const QPoint& to)
    {
        m_rect.moveTo(to);
        const uint32_t values[] = {uint32_t(to.x()), uint32_t(to.y())};
        xcb_configure_window(m_connection.get(), m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        m_connection.sync();
    }
    void hide()
    {
        m_shown = false;
        xcb_unmap_window(m_connection.get(), m_window);
        m_connection.sync();
    }
    xcb_window_t id() const { return m_window; }
    // Where the window lies while shown; empty once hidden.
    QRect shownRect() const { return m_shown ? m_rect : QRect(); }
    QColor colour() const { return m_colour; }

private:
    static uint32_t pixel(const QColor& color)
    {
        return (uint32_t(color.red()) << 16) | (uint32_t(color.green()) << 8) | uint32_t(color.blue());
    }
    XcbConnection& m_connection;
    xcb_window_t m_window;
    QRect m_rect;
    QColor m_colour;
    bool m_shown = true;
};
} // namespace

// A frame's memory is drawn again only where the screen changed since it last held a picture:
// after each change, every frame (the pool's reused ones too) must be the screen as a full
// grab shows it, and a left-out window's place, wherever it has moved, what lies beneath.
// With a compositing manager (the shared server) and without one (a server of its own, where
// the server itself paints the windows that the left-out window's place is drawn from).
TEST(X11CaptureStream, PicturesDrawnOverEarlierOnesFollowTheScreenWithoutACompositor)
{
    if (PrivateXServer::onPrivateServer())
        GTEST_SKIP() << "runs the checks below, not itself";
    runOnServerWithoutCompositor("X11CaptureStream.PicturesDrawnOverEarlierOnesFollowTheScreen");
}

TEST(X11CaptureStream, PicturesDrawnOverEarlierOnesFollowTheScreen)
{
    const QString monitor = PrivateXServer::onPrivateServer() ? QStringLiteral("A") : QStringLiteral("KV-1");
    QString error;
    auto connection = XcbConnection::open(&error);
    ASSERT_TRUE(connection) << error.toStdString();
    const QColor hiddenColour(250, 0, 250);
    for (const bool excluding : {false, true}) {
        for (const bool sharedPixmaps : {true, false}) {
            SCOPED_TRACE(testing::Message() << "excluding " << excluding << ", shared pixmaps " << sharedPixmaps);
            // Beneath the left-out window a window of ours, as the bare desktop is the
            // compositing manager's own painting.
            PlainWindow backdrop(*connection, QRect(0, 0, 1920, 1080), QColor(90, 90, 90));
            PlainWindow changing(*connection, QRect(400, 300, 200, 150), Qt::red);
            std::unique_ptr<PlainWindow> hidden;
            QSet<quint32> excluded;
            if (excluding) {
                hidden = std::make_unique<PlainWindow>(*connection, QRect(1200, 200, 160, 120), hiddenColour);
                excluded.insert(hidden->id());
            }
            X11CaptureStream stream(QStringLiteral("com.korvanta.test.partial"), 60, QSize(1920, 1080),
                                    std::make_unique<X11DisplaySource>(monitor, excluded, QSize(1920, 1080)),
                                    sharedPixmaps);
            std::mutex mutex;
            std::vector<PixelBufferRef> held; // kept so that the pool hands out its other frames
            CaptureStream::Handlers handlers;
            handlers.frame = [&](PixelBufferRef buffer, qint64) {
                std::lock_guard lock(mutex);
                if (held.size() < 8)
                    held.push_back(std::move(buffer));
            };
            CaptureStreamError streamError;
            ASSERT_TRUE(stream.start(handlers, &streamError)) << streamError.description.toStdString();

            // What the left-out window's place must show: the changing window where it lies, if shown.
            const auto beneath = [&](int x, int y) {
                return changing.shownRect().contains(x, y) ? changing.colour() : backdrop.colour();
            };
            const std::function<void()> steps[] = {
                [] {},
                [&] { changing.recolour(Qt::blue); },
                [&] { changing.move(QPoint(900, 600)); },
                [&] {
                    if (hidden)
                        hidden->move(QPoint(300, 700));
                },
                // Partly beneath the left-out window, then gone from there.
                [&] { changing.move(QPoint(250, 650)); },
                [&] { changing.hide(); },
            };
            int stepIndex = 0;
            for (const auto& step : steps) {
                SCOPED_TRACE(testing::Message() << "step " << stepIndex++);
                step();
                QTest::qWait(150); // the compositing manager draws the change
                // The window manager's task bar draws its own changes: only what the screen
                // shows both before and after the frames is compared.
                const QImage before = X11ScreenGrab::grab(monitor);
                {
                    std::lock_guard lock(mutex);
                    held.clear();
                }
                ASSERT_TRUE(TestEnvironment::waitFor([&] {
                    std::lock_guard lock(mutex);
                    return held.size() == 8;
                }, 5000));
                const QImage screen = X11ScreenGrab::grab(monitor);
                ASSERT_EQ(screen.size(), QSize(1920, 1080));
                ASSERT_EQ(before.size(), QSize(1920, 1080));
                std::lock_guard lock(mutex);
                for (std::size_t i = 0; i < held.size(); ++i) {
                    for (int y = 3; y < 1080; y += 16) {
                        for (int x = 5; x < 1920; x += 16) {
                            const QColor got = pixelAt(*held[i], x, y);
                            if (hidden && hidden->shownRect().contains(x, y)) {
                                ASSERT_EQ(got.rgb() & 0xffffff, beneath(x, y).rgb() & 0xffffff)
                                    << "frame " << i << " at " << x << "," << y;
                                continue;
                            }
                            if (before.pixel(x, y) != screen.pixel(x, y))
                                continue;
                            ASSERT_EQ(got.rgb() & 0xffffff, screen.pixel(x, y) & 0xffffff)
                                << "frame " << i << " at " << x << "," << y;
                        }
                    }
                }
            }
            stream.stop();
        }
    }
}
