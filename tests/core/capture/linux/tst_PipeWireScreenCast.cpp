// The PipeWire capture stream on a real compositor's screen cast: the Wayland desktop's
// ScreenCast portal (xdg-desktop-portal-wlr over sway) casting one output.
#include "ImageDifference.h"
#include "PortalScreenCast.h"
#include "TestEnvironment.h"
#include "WaylandPicture.h"
#include "WaylandSession.h"
#include "capture/PixelBuffer.h"
#include "capture/StreamCursor.h"
#include "capture/linux/PipeWireCaptureStream.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

namespace {
// QImage's constructor only wraps the buffer's memory, so the deep copy lets the picture outlive
// the PixelBuffer it came from.
QImage imageOf(const PixelBuffer& buffer)
{
    QImage image(buffer.planeData(0), buffer.width(), buffer.height(), buffer.planeStride(0), QImage::Format_RGB32);
    return image.copy();
}
}

// A still output: the compositor sends its picture once, the stream shows it as grim does and
// keeps the capture's rate from it.
TEST(PipeWireScreenCast, AStillOutputGivesItsPictureAtTheCapturesRate)
{
    const WaylandSession session;
    KORVANTA_SKIP_WITHOUT_WAYLAND(session);
    const QString output = QStringLiteral("HEADLESS-1");
    WaylandPicture picture(session);
    ASSERT_TRUE(picture.showColour(output, QColor(200, 40, 120)));
    ASSERT_TRUE(session.setChooserAnswer(output));
    PortalScreenCast portal(session.sessionBus());
    // The && chain ends at the first step that fails, so no later portal request is made on a
    // half-built session.
    ASSERT_TRUE(portal.createSession() && portal.selectSources(PortalScreenCast::Monitor, PortalScreenCast::DoNotPersist)
                && portal.start())
        << portal.error().toStdString();
    ASSERT_EQ(portal.streams().size(), 1);

    PortalStream cast;
    cast.pipewireFd = portal.openPipeWireRemote();
    cast.nodeId = portal.streams().first().node;
    cast.size = portal.streams().first().size;
    cast.desktopGeometry = session.outputGeometry(output);
    ASSERT_GE(cast.pipewireFd, 0) << portal.error().toStdString();
    // Guards stamps, last and failures, which the handlers write and the test body reads. All four
    // are declared before the stream, so an early return from an ASSERT destroys the stream while
    // they still exist.
    std::mutex mutex;
    QList<qint64> stamps;
    PixelBufferRef last;
    QStringList failures;
    CaptureStream::Handlers handlers;
    handlers.frame = [&](PixelBufferRef buffer, qint64 stampMs) {
        std::lock_guard lock(mutex);
        stamps.append(stampMs);
        last = std::move(buffer);
    };
    handlers.failed = [&](const QString& why) {
        std::lock_guard lock(mutex);
        failures.append(why);
    };
    PipeWireCaptureStream stream(cast, 30, nullptr);
    CaptureStreamError error;
    ASSERT_TRUE(stream.start(handlers, &error)) << error.description.toStdString();
    EXPECT_EQ(StreamCursor::source(), StreamCursor::Source::InPicture);
    // The lock is taken afresh for each poll and released in between, which leaves the frame
    // handler room to store its buffer.
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        std::lock_guard lock(mutex);
        return bool(last);
    }, 10000));
    QImage frame;
    {
        std::lock_guard lock(mutex);
        // Drops the stamps of the start-up phase, so the rate below covers only frames that arrive
        // from here on. The picture is copied under the same lock, and the slow screenshot and
        // comparison then run without it.
        stamps.clear();
        frame = imageOf(*last);
    }
    ASSERT_EQ(frame.size(), QSize(1920, 1080));
    const ImageDifference difference = ImageDifference::compare(frame, session.screenshot(output), QRect(), 2);
    // If the whole 1920x1080 frame is compared, 2,073,600 pixels, at most 2073 of them may differ.
    EXPECT_LT(double(difference.differingPixels) / std::max<qint64>(1, difference.comparedPixels), 0.001);

    // The rate over two seconds, within 10 %, from the frames' stamps.
    QTest::qWait(2000);
    {
        std::lock_guard lock(mutex);
        ASSERT_GE(stamps.size(), 2);
        // The rate counts intervals, not frames: 61 stamps spanning 2000 ms are 60 intervals,
        // hence 30 per second. One stamp alone has no interval, which is why two are required
        // first.
        const double rate = (stamps.size() - 1) * 1000.0 / double(stamps.last() - stamps.first());
        EXPECT_NEAR(rate, 30.0, 3.0);
        EXPECT_TRUE(failures.isEmpty());
    }
    stream.stop();
    portal.close();
}
