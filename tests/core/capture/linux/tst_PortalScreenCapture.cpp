// The screen capture through the ScreenCast portal, against the test portal on a bus of the
// test's own and a PipeWire video node of the test's own: the road from start to stop with a
// session for each start, the user's choice kept, replaced, reused and forgotten, refusals,
// the portal's window source, a session the portal ends, and a chooser that picked another
// display than the one asked for.
#include "CapturedFrames.h"
#include "PipeWireTestServer.h"
#include "PipeWireTestSource.h"
#include "TestEnvironment.h"
#include "TestPortal.h"
#include "capture/linux/PortalScreenCapture.h"
#include "capture/linux/RestoreTokenStore.h"

#include <QDBusArgument>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {
// Each channel may be off by up to 3: (203, 27, 40) counts as (200, 30, 40), but (204, 30, 40)
// does not.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

// Pushes the colour until a frame shows it.
bool show(PipeWireTestSource& source, CapturedFrames& frames, const QColor& color)
{
    // Up to 40 rounds of 250 ms give the colour about ten seconds. Pushing it again in each round
    // means that a single frame that never arrives does not fail the test.
    for (int i = 0; i < 40; ++i) {
        source.pushColor(color);
        if (TestEnvironment::waitFor([&] { return near(frames.middle(), color); }, 250))
            return true;
    }
    return false;
}

// One PipeWire server serves the whole suite, while each test gets a portal and a video source of
// its own. The portal's counters can therefore be compared with absolute numbers in a test, and
// the server outlives each source that connects to it.
class PortalScreenCaptureTest : public testing::Test
{
public:
    static void SetUpTestSuite()
    {
        // The server is handed to the static member only once it runs. After a failed start the
        // member stays null, and the first check in SetUp then fails each test before anything
        // dereferences it.
        auto started = std::make_unique<PipeWireTestServer>();
        QString error;
        if (started->start(&error))
            server = std::move(started);
        else
            ADD_FAILURE() << error.toStdString();
    }
    static void TearDownTestSuite() { server.reset(); }

protected:
    void SetUp() override
    {
        ASSERT_NE(server, nullptr);
        ASSERT_GE(QGuiApplication::screens().size(), 2) << "the test X server has two monitors";
        startPortal(TestPortal::Offer());
        PipeWireTestSource::Options options;
        options.size = QSize(640, 360);
        source = std::make_unique<PipeWireTestSource>(options);
        QString error;
        ASSERT_TRUE(source->start(server->runtimeDir(), &error)) << error.toStdString();
        // Has to follow the source's start, because it passes the source's node id on to the
        // portal.
        showsScreen(0);
        // Kept choices live in a settings file and outlast a test. Without clearing them, a token
        // from an earlier test could spare the chooser a call that the next test counts.
        for (QScreen* screen : QGuiApplication::screens())
            RestoreTokenStore::forget(RestoreTokenStore::displayKey(screen->name()));
        RestoreTokenStore::forget(RestoreTokenStore::windowKey());
    }

    // Takes the offer by value, so the runtime directory can be filled in without touching the
    // caller's copy. A test may call it again to replace the running portal with one that offers
    // something else.
    void startPortal(TestPortal::Offer offer)
    {
        offer.pipewireRuntimeDir = server->runtimeDir();
        QString error;
        ASSERT_TRUE(portal.start(offer, &error)) << error.toStdString();
        // The capture reads the portal's offer anew once another portal has the name.
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            // Bit 2 of sourceTypes stands for windows: an offer of 1 gives 1 & 2 = 0, so
            // Unavailable is awaited, while 2 or 3 awaits DesktopChooser.
            return PortalScreenCapture::windowPicking()
                == (offer.sourceTypes & 2 ? ScreenCapture::WindowPicking::DesktopChooser
                                          : ScreenCapture::WindowPicking::Unavailable);
        }, 10000));
    }

    // The portal says its stream is that screen, in its own coordinates.
    void showsScreen(int index)
    {
        const QScreen* screen = QGuiApplication::screens().at(index);
        // Qt's geometry is in device-independent pixels, so place and size are both scaled: at a
        // ratio of 2, a 1920x1080 screen at (1920, 0) is announced as 3840x2160 at (3840, 0).
        portal.setStream(source->nodeId(), screen->geometry().topLeft() * screen->devicePixelRatio(),
                         screen->geometry().size() * screen->devicePixelRatio());
    }

    // Empty when no choice is kept for that screen, which the tests use to tell a forgotten choice
    // from a kept one.
    static QString tokenOf(int screenIndex)
    {
        return RestoreTokenStore::token(RestoreTokenStore::displayKey(QGuiApplication::screens().at(screenIndex)->name()));
    }

    static inline std::unique_ptr<PipeWireTestServer> server;
    TestPortal portal;
    std::unique_ptr<PipeWireTestSource> source;
};
}

TEST_F(PortalScreenCaptureTest, EachStartIsASessionOfItsOwnClosedOnStop)
{
    PortalScreenCapture capture;
    CapturedFrames frames(&capture);
    QSignalSpy stopped(&capture, &ScreenCapture::captureStopped);
    QSignalSpy failed(&capture, &ScreenCapture::captureFailed);
    // The two colours are far apart, so the second round cannot pass on a frame left over from the
    // first session.
    for (const QColor& color : {QColor(200, 30, 40), QColor(20, 180, 60)}) {
        ASSERT_TRUE(capture.start(0, QRect(), QStringLiteral("layer_1")));
        EXPECT_TRUE(capture.isCapturing());
        ASSERT_TRUE(show(*source, frames, color));
        EXPECT_EQ(frames.last()->size(), QSize(640, 360)) << "the size is the stream's";
        EXPECT_EQ(frames.geometry(), QGuiApplication::screens().at(0)->geometry()) << "the place is the display's";
        capture.stop();
        EXPECT_FALSE(capture.isCapturing());
    }
    EXPECT_EQ(stopped.count(), 2);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(portal.stateValue("sessions_created"), 2u);
    // The portal may learn of the close only after stop() has returned, so the count is waited
    // for. Once both closes are in, the number of open sessions can be read directly.
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return portal.stateValue("closed_by_client") == 2; }, 10000));
    EXPECT_EQ(portal.stateValue("sessions_open"), 0u);
    EXPECT_EQ(PortalScreenCapture::accessState(), ScreenCapture::AccessState::Granted);
}

TEST_F(PortalScreenCaptureTest, TheChoiceIsKeptReplacedAfterEachStartReusedAndForgotten)
{
    PortalScreenCapture capture;
    QStringList tokens;
    // Chooser calls are compared with this starting count: one more after the two starts, two more
    // after the choice is forgotten.
    const int chooserBefore = int(portal.stateValue("chooser_calls"));
    for (int start = 0; start < 2; ++start) {
        ASSERT_TRUE(capture.start(0, QRect(), QStringLiteral("layer_1")));
        capture.stop();
        // Read after each start, because the next start uses this token up and stores another in
        // its place.
        tokens.append(tokenOf(0));
        EXPECT_FALSE(tokens.last().isEmpty());
    }
    EXPECT_EQ(int(portal.stateValue("chooser_calls")), chooserBefore + 1) << "the second start asked no chooser";
    EXPECT_NE(tokens.at(0), tokens.at(1)) << "the token Start gave replaced the used one";
    // Kept in the settings file that both programs share, under the display's name.
    const QSettings shared(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation)
                               + QStringLiteral("/Pendral/Korvanta/KorvantaSettings.ini"),
                           QSettings::IniFormat);
    // Reads the file through QSettings rather than RestoreTokenStore, so the path, the group and
    // the key are checked as well. The value has to be the second token, the one that replaced the
    // first.
    EXPECT_EQ(shared.value(QStringLiteral("ScreenCastRestoreTokens/")
                           + RestoreTokenStore::displayKey(QGuiApplication::screens().at(0)->name()))
                  .toString(),
              tokens.at(1));

    PortalScreenCapture::forgetDisplayChoice(QGuiApplication::screens().at(0)->name());
    EXPECT_TRUE(tokenOf(0).isEmpty());
    ASSERT_TRUE(capture.start(0, QRect(), QStringLiteral("layer_1")));
    capture.stop();
    EXPECT_EQ(int(portal.stateValue("chooser_calls")), chooserBefore + 2) << "a forgotten choice asks again";
}

TEST_F(PortalScreenCaptureTest, AnswersOfTheChooserThatStartNothingFailTheStart)
{
    // The response code the portal gives to Start, and the full message the capture has to report
    // for it.
    struct Case {
        uint answer;
        const char* text;
    };
    const Case cases[] = {
        {1, "启动屏幕捕获失败: 用户在桌面的共享选择中取消了屏幕共享（Start response=1）"},
        {2, "启动屏幕捕获失败: 桌面的屏幕共享门户未能完成 Start（response=2）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // A fresh capture and spy for each case, so exactly one failure is expected each time.
        PortalScreenCapture capture;
        QSignalSpy failed(&capture, &ScreenCapture::captureFailed);
        portal.answerNextChooser(c.answer);
        EXPECT_FALSE(capture.start(0, QRect(), QStringLiteral("layer_1")));
        EXPECT_FALSE(capture.isCapturing());
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed.first().at(0).toString(), QString::fromUtf8(c.text));
        // A start that fails must still close the session it had created, so none may stay open at
        // the portal.
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return portal.stateValue("sessions_open") == 0; }, 10000));
    }
    EXPECT_EQ(PortalScreenCapture::accessState(), ScreenCapture::AccessState::Denied) << "the user refused last";
}

TEST_F(PortalScreenCaptureTest, AWindowIsTheOneTheUserPicksInTheChooser)
{
    // The portal announces 800x600 while the source sends 640x360, so the geometry checked below
    // can only come from the portal's answer.
    portal.setStream(source->nodeId(), QPoint(), QSize(800, 600), TestPortal::GiveSize);
    PortalScreenCapture capture;
    CapturedFrames frames(&capture);
    QSignalSpy failed(&capture, &ScreenCapture::captureFailed);
    EXPECT_TRUE(PortalScreenCapture::windowPickingNote().isEmpty());
    ASSERT_TRUE(capture.startChosenWindow(QStringLiteral("layer_w")));
    ASSERT_TRUE(show(*source, frames, QColor(40, 40, 220)));
    EXPECT_EQ(frames.geometry(), QRect(0, 0, 800, 600)) << "a window's frames are as large as the portal says";
    // The types the capture asked for must be 2, windows alone; 3 would let the user pick a
    // monitor too.
    EXPECT_EQ(qdbus_cast<QVariantMap>(portal.state().value(QStringLiteral("select_options"))).value(QStringLiteral("types")).toUInt(),
              2u);
    EXPECT_FALSE(RestoreTokenStore::token(RestoreTokenStore::windowKey()).isEmpty());
    capture.stop();

    // No window can be named to a portal.
    EXPECT_FALSE(capture.startWindow(12345, QStringLiteral("layer_w")));
    // The first failure on this spy, which also shows that the chosen window above started and
    // stopped without one.
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.last().at(0).toString().startsWith(QStringLiteral("Wayland 桌面不按窗口句柄提供窗口(id=12345)")));

    TestPortal::Offer monitorsOnly;
    monitorsOnly.sourceTypes = 1;
    // Replaces the portal while the capture object lives on, so the next start has to go by the
    // new offer.
    startPortal(monitorsOnly);
    EXPECT_FALSE(PortalScreenCapture::windowPickingNote().isEmpty());
    EXPECT_FALSE(capture.startChosenWindow(QStringLiteral("layer_w")));
    ASSERT_EQ(failed.count(), 2);
    EXPECT_EQ(failed.last().at(0).toString(),
              QStringLiteral("启动单窗口捕获失败: 桌面的屏幕共享门户不提供窗口来源 (AvailableSourceTypes=1)"));
}

TEST_F(PortalScreenCaptureTest, ASessionThePortalEndsEndsTheCapture)
{
    PortalScreenCapture capture;
    CapturedFrames frames(&capture);
    QSignalSpy failed(&capture, &ScreenCapture::captureFailed);
    QSignalSpy stopped(&capture, &ScreenCapture::captureStopped);
    ASSERT_TRUE(capture.start(0, QRect(), QStringLiteral("layer_1")));
    ASSERT_TRUE(show(*source, frames, QColor(250, 250, 0)));
    EXPECT_EQ(portal.closeSessions(), 1u);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return failed.count() >= 1; }, 10000));
    // Leaves time for a second report of the same ending to arrive, so that the count of exactly
    // one means something.
    QTest::qWait(200);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.first().at(0).toString(), QStringLiteral("Wayland stream error: 屏幕共享会话已被桌面关闭"));
    EXPECT_FALSE(capture.isCapturing());
    // Stopping after the failure must stay silent: the capture has already ended, and
    // captureStopped is not emitted on top of captureFailed.
    capture.stop();
    EXPECT_EQ(stopped.count(), 0);
}

TEST_F(PortalScreenCaptureTest, AnotherDisplayPickedInTheChooserIsFollowed)
{
    // Overrides the screen 0 announced in SetUp: the portal now casts screen 1, although the start
    // below asks for 0.
    showsScreen(1);
    PortalScreenCapture capture;
    CapturedFrames frames(&capture);
    ASSERT_TRUE(capture.start(0, QRect(), QStringLiteral("layer_1")));
    ASSERT_TRUE(show(*source, frames, QColor(0, 120, 120)));
    EXPECT_EQ(frames.geometry(), QGuiApplication::screens().at(1)->geometry());
    EXPECT_EQ(capture.screenIndex(), 1);
    capture.stop();
    // Filed under screen 0, this token would bring screen 1 back whenever screen 0 is asked for,
    // so that key has to stay empty.
    EXPECT_FALSE(tokenOf(1).isEmpty()) << "the choice is kept under what was chosen";
    EXPECT_TRUE(tokenOf(0).isEmpty());
}
