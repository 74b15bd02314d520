// The headless Wayland desktop of the tests, on the road the recorder takes there: sway's two
// outputs, Xwayland's monitors as an X11 client sees them, and a screen cast of HEADLESS-2
// through the portal on the session bus into a PipeWire stream, compared with grim.
#include "ImageDifference.h"
#include "PipeWireFrameReader.h"
#include "PortalScreenCast.h"
#include "WaylandPicture.h"
#include "WaylandSession.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {
const QString first = QStringLiteral("HEADLESS-1");
const QString second = QStringLiteral("HEADLESS-2");
const QRect firstGeometry(0, 0, 1920, 1080);
const QRect secondGeometry(1920, 0, 1920, 1080);

// A still picture with edges and colours on HEADLESS-2, one colour on HEADLESS-1, so that a
// picture of the wrong output cannot pass for the right one.
struct TwoPictures
{
    explicit TwoPictures(const WaylandSession& session) : bars(session), plain(session) {}
    bool show()
    {
        return plain.showColour(first, QColor(30, 160, 90))
            && bars.show(second, QStringLiteral("smptehdbars=size=1920x1080:rate=30"));
    }
    WaylandPicture bars;
    WaylandPicture plain;
};

// What a stream showed against grim's screenshot of an output: the share of pixels more than
// two levels apart.
double differingShare(const QImage& frame, const QImage& screenshot)
{
    const ImageDifference difference = ImageDifference::compare(frame, screenshot, QRect(), 2);
    return difference.comparedPixels ? double(difference.differingPixels) / difference.comparedPixels : 1.0;
}

// One cast: the session up to its first picture.
struct Cast
{
    explicit Cast(const WaylandSession& session) : portal(session.sessionBus()) {}
    // Every step up to the first picture; restoreToken empty for a new choice.
    bool run(const QString& restoreToken)
    {
        QElapsedTimer clock;
        clock.start();
        if (!portal.createSession() || !portal.selectSources(PortalScreenCast::Monitor,
                                                             PortalScreenCast::PersistUntilRevoked, restoreToken)
            || !portal.start())
            return false;
        const int fd = portal.openPipeWireRemote();
        if (fd < 0)
            return false;
        remoteMs = clock.elapsed();
        if (!reader.open(fd, portal.streams().first().node))
            return false;
        frame = reader.waitForFrame(10000);
        return !frame.isNull();
    }
    std::string error() const { return (portal.error() + QLatin1Char(' ') + reader.status().error).toStdString(); }
    // The first picture against grim's screenshot of the output.
    double differenceFrom(const WaylandSession& session, const QString& output) const
    {
        return differingShare(frame, session.screenshot(output));
    }

    PortalScreenCast portal;
    PipeWireFrameReader reader;
    QImage frame;
    qint64 remoteMs = -1;
};
}

// The casts: the two pictures shown and the chooser answering HEADLESS-2.
class WaylandRigCast : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KORVANTA_SKIP_WITHOUT_WAYLAND(session);
        ASSERT_TRUE(pictures.show());
        ASSERT_TRUE(session.setChooserAnswer(second));
    }
    const WaylandSession session;
    TwoPictures pictures{session};
};

TEST(WaylandRig, SwayHasTwoOutputsSideBySide)
{
    const WaylandSession session;
    KORVANTA_SKIP_WITHOUT_WAYLAND(session);
    EXPECT_EQ(session.outputGeometry(first), firstGeometry);
    EXPECT_EQ(session.outputGeometry(second), secondGeometry);
    EXPECT_EQ(session.outputs().size(), 2);
}

// This test runs in the desktop's session, so this process is an X11 client of Xwayland, as the
// recorder is there.
TEST(WaylandRig, AnXwaylandClientSeesBothMonitors)
{
    const WaylandSession session;
    KORVANTA_SKIP_WITHOUT_WAYLAND(session);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_EQ(qEnvironmentVariable("DISPLAY"), session.xwaylandDisplay());
    QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    std::sort(screens.begin(), screens.end(), [](QScreen* a, QScreen* b) { return a->geometry().x() < b->geometry().x(); });
    EXPECT_EQ(screens[0]->geometry(), firstGeometry);
    EXPECT_EQ(screens[1]->geometry(), secondGeometry);
    // Xwayland 22 names its monitors XWAYLAND0, XWAYLAND1, not after the outputs.
    EXPECT_FALSE(screens[0]->name().isEmpty());
    EXPECT_NE(screens[0]->name(), screens[1]->name());
    std::printf("Xwayland's monitors: %s at %d,%d and %s at %d,%d\n", qPrintable(screens[0]->name()),
                screens[0]->geometry().x(), screens[0]->geometry().y(), qPrintable(screens[1]->name()),
                screens[1]->geometry().x(), screens[1]->geometry().y());
}

TEST_F(WaylandRigCast, ThePortalCastsTheChosenOutputAsGrimSeesIt)
{
    const int callsBefore = session.chooserCalls();

    Cast cast(session);
    ASSERT_TRUE(cast.run(QString())) << cast.error();
    EXPECT_EQ(session.chooserCalls(), callsBefore + 1);
    ASSERT_EQ(cast.portal.streams().size(), 1);
    EXPECT_EQ(cast.portal.streams().first().size, QSize(1920, 1080));
    EXPECT_FALSE(cast.portal.restoreToken().isEmpty());
    const PipeWireFrameReader::Status status = cast.reader.status();
    EXPECT_EQ(status.size, QSize(1920, 1080));
    EXPECT_TRUE(status.bufferType == QStringLiteral("MemFd") || status.bufferType == QStringLiteral("MemPtr"))
        << status.bufferType.toStdString();
    ASSERT_EQ(cast.frame.size(), QSize(1920, 1080));
    EXPECT_LT(cast.differenceFrom(session, second), 0.001);
    // Not the other output's picture.
    EXPECT_GT(cast.differenceFrom(session, first), 0.5);

    // A 30 fps picture, for the record.
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(2000);
    const double rate = (cast.reader.status().frames - status.frames) * 1000.0 / double(clock.elapsed());
    const PortalScreenCast::Stream stream = cast.portal.streams().first();
    std::printf("CreateSession to OpenPipeWireRemote %lld ms, first frame %lld ms after connecting; %s %dx%d in %s "
                "buffers, %.1f frames/s while a 30 fps picture plays; stream node %u, source type %u, position %s\n",
                static_cast<long long>(cast.remoteMs), static_cast<long long>(status.firstFrameMs),
                qPrintable(status.format), status.size.width(), status.size.height(), qPrintable(status.bufferType),
                rate, stream.node, stream.sourceType,
                stream.position ? qPrintable(QStringLiteral("%1,%2").arg(stream.position->x()).arg(stream.position->y()))
                                : "not given");
}

TEST_F(WaylandRigCast, ASessionWithTheRestoreTokenAsksNoChooser)
{
    QString token;
    {
        Cast chosen(session);
        ASSERT_TRUE(chosen.run(QString())) << chosen.error();
        token = chosen.portal.restoreToken();
    }
    ASSERT_FALSE(token.isEmpty());
    // The chooser would now pick the other output: the token must not ask it.
    ASSERT_TRUE(session.setChooserAnswer(first));
    const int callsBefore = session.chooserCalls();
    Cast restored(session);
    ASSERT_TRUE(restored.run(token)) << restored.error();
    EXPECT_EQ(session.chooserCalls(), callsBefore);
    EXPECT_FALSE(restored.portal.restoreToken().isEmpty());
    EXPECT_LT(restored.differenceFrom(session, second), 0.001);
}
