// The screen capture on the headless Wayland desktop, through its real ScreenCast portal
// (xdg-desktop-portal with its wlroots back-end) and PipeWire, as the recorder runs there:
// Wayland-native pictures compared with grim's screenshots, the second output recorded in its
// place, a region's pixels, the chooser asked once, and a still screen recorded at full rate.
#include "CapturedFrames.h"
#include "ImageDifference.h"
#include "EngineRecording.h"
#include "MediaProbe.h"
#include "TestEnvironment.h"
#include "WaylandPicture.h"
#include "WaylandSession.h"
#include "capture/ScreenCapture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <memory>

namespace {
const QString first = QStringLiteral("HEADLESS-1");
const QString second = QStringLiteral("HEADLESS-2");

// The share of pixels more than two levels apart.
double differingShare(const QImage& actual, const QImage& reference)
{
    if (actual.size() != reference.size())
        return 1.0;
    const ImageDifference difference = ImageDifference::compare(actual, reference, QRect(), 2);
    return difference.comparedPixels ? double(difference.differingPixels) / difference.comparedPixels : 1.0;
}

class PortalOnWayland : public testing::Test
{
protected:
    void SetUp() override
    {
        KORVANTA_SKIP_WITHOUT_WAYLAND(session);
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        for (QScreen* screen : QGuiApplication::screens())
            ScreenCapture::forgetDisplayChoice(screen->name());
    }

    // The Qt screen (an Xwayland monitor) where the output lies.
    int screenOf(const QString& output) const
    {
        const QRect place = session.outputGeometry(output);
        const QList<QScreen*> screens = QGuiApplication::screens();
        for (int i = 0; i < screens.size(); ++i) {
            if (screens.at(i)->geometry() == place)
                return i;
        }
        return -1;
    }

    const WaylandSession session;
};
}

TEST_F(PortalOnWayland, TheFirstOutputAsGrimSeesItAndTheChooserAskedOnce)
{
    WaylandPicture bars(session);
    WaylandPicture plain(session);
    ASSERT_TRUE(bars.show(first, QStringLiteral("smptehdbars=size=1920x1080:rate=30")));
    ASSERT_TRUE(plain.showColour(second, QColor(30, 160, 90)));
    ASSERT_TRUE(session.setChooserAnswer(first));
    const int index = screenOf(first);
    ASSERT_GE(index, 0);
    std::unique_ptr<ScreenCapture> capture(ScreenCapture::create(nullptr));
    CapturedFrames frames(capture.get());
    const int callsBefore = session.chooserCalls();

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(capture->start(index, QRect(), QStringLiteral("layer_1")));
    const qint64 startMs = clock.elapsed();
    ASSERT_TRUE(frames.waitFor(3));
    EXPECT_EQ(frames.geometry(), session.outputGeometry(first));
    EXPECT_LT(differingShare(frames.picture(), session.screenshot(first)), 0.001);
    EXPECT_GT(differingShare(frames.picture(), session.screenshot(second)), 0.5);
    capture->stop();
    EXPECT_EQ(session.chooserCalls(), callsBefore + 1);
    EXPECT_EQ(ScreenCapture::accessState(), ScreenCapture::AccessState::Granted);

    // The kept choice: the chooser, which would now answer the other output, is not asked.
    ASSERT_TRUE(session.setChooserAnswer(second));
    clock.restart();
    ASSERT_TRUE(capture->start(index, QRect(), QStringLiteral("layer_1")));
    std::printf("start through the portal to a running stream: %lld ms with the chooser, %lld ms with the kept choice\n",
                static_cast<long long>(startMs), static_cast<long long>(clock.elapsed()));
    ASSERT_TRUE(frames.waitFor(3));
    EXPECT_EQ(frames.geometry(), session.outputGeometry(first));
    capture->stop();
    EXPECT_EQ(session.chooserCalls(), callsBefore + 1);

    // Choose again: asked once more.
    ASSERT_TRUE(session.setChooserAnswer(first));
    ScreenCapture::forgetDisplayChoice(QGuiApplication::screens().at(index)->name());
    ASSERT_TRUE(capture->start(index, QRect(), QStringLiteral("layer_1")));
    capture->stop();
    EXPECT_EQ(session.chooserCalls(), callsBefore + 2);
}

TEST_F(PortalOnWayland, TheSecondOutputInItsPlaceAndARegionOfIt)
{
    WaylandPicture bars(session);
    WaylandPicture plain(session);
    ASSERT_TRUE(plain.showColour(first, QColor(200, 60, 30)));
    ASSERT_TRUE(bars.show(second, QStringLiteral("smptehdbars=size=1920x1080:rate=30")));
    ASSERT_TRUE(session.setChooserAnswer(second));
    const int index = screenOf(second);
    ASSERT_GE(index, 0);
    std::unique_ptr<ScreenCapture> capture(ScreenCapture::create(nullptr));
    CapturedFrames frames(capture.get());
    ASSERT_TRUE(capture->start(index, QRect(), QStringLiteral("layer_1")));
    ASSERT_TRUE(frames.waitFor(3));
    EXPECT_EQ(frames.geometry(), session.outputGeometry(second));
    EXPECT_EQ(capture->screenIndex(), index);
    const QImage picture = frames.picture();
    const QImage screenshot = session.screenshot(second);
    EXPECT_LT(differingShare(picture, screenshot), 0.001);
    // A region is cropped from its display's frames: the same pixels as grim's.
    const QRect region(100, 200, 640, 360);
    EXPECT_LT(differingShare(picture.copy(region), screenshot.copy(region)), 0.001);
    capture->stop();
}

TEST_F(PortalOnWayland, AStillScreenIsRecordedAtTheRecordingsRate)
{
    // The recording covers the first screen with a grey window and records it, still, at 30 fps.
    const QRect recorded = QGuiApplication::screens().at(0)->geometry();
    const QList<WaylandSession::Output> outputs = session.outputs();
    const auto output = std::find_if(outputs.begin(), outputs.end(), [&](const auto& o) { return o.geometry == recorded; });
    ASSERT_NE(output, outputs.end());
    ASSERT_TRUE(session.setChooserAnswer(output->name));
    QTemporaryDir folder;
    const QString projectPath = EngineRecording::recordDisplay(folder.path(), 3000);
    ASSERT_FALSE(projectPath.isEmpty());
    const QJsonObject project = QJsonDocument::fromJson(TestEnvironment::readFile(projectPath)).object();
    const QString video = project.value(QStringLiteral("layerVideoPaths")).toObject().begin().value().toString();
    const MediaProbe probe = MediaProbe::probe(video, true);
    const MediaProbe::Stream* stream = probe.firstOfType(QStringLiteral("video"));
    ASSERT_TRUE(stream) << video.toStdString();
    // A still screen sends a picture once; the recording keeps its rate (ffprobe's guess of a
    // nominal rate wavers with the timestamps, so the rate is the frames over the duration).
    EXPECT_GE(stream->frameCount, 75);
    ASSERT_GT(probe.duration, 0.0);
    EXPECT_NEAR(double(stream->frameCount) / probe.duration, 30.0, 1.0) << stream->frameCount << " frames in " << probe.duration << " s";
    EXPECT_EQ(QSize(stream->width, stream->height), QSize(1920, 1080));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
