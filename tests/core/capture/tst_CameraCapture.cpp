// Camera listing, format choice and capture, on a device back-end fed by FFmpeg's lavfi sources.
#include "capture/CameraCapture.h"
#include "capture/CameraFormatSelection.h"
#include "capture/CameraInfo.h"
#include "LavfiCameraBackend.h"
#include "capture/PixelFrameData.h"
#include "TestEnvironment.h"
#include "capture/linux/V4l2CameraBackend.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <QTemporaryDir>
#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace {

using Preset = CameraFormatSelection::Preset;

// CameraCapture takes its device back-end through a static call, so it belongs to the process and
// not to one capture. Tests that start a camera use this fixture to have the lavfi back-end in
// place first; those that open no device use plain TEST.
class CameraCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend = std::make_shared<LavfiCameraBackend>();
        CameraCapture::setDeviceBackend(backend);
    }
    void TearDown() override { CameraCapture::setDeviceBackend(nullptr); }

    // Shared with CameraCapture, so a test can set the device list and later read the recorded
    // choices on the very object the capture used.
    std::shared_ptr<LavfiCameraBackend> backend;
};

// Frames that arrive, on the camera's thread, deleted with the collector as their one consumer
// does; and the pictures shown on this thread.
struct FrameCollector : QObject
{
    // Build the collector before calling start on the capture, or the first frames go uncollected.
    explicit FrameCollector(CameraCapture* capture)
    {
        // The direct connection runs the lambda on whichever thread emits. With the default
        // connection the frames would be handed over to the collector's own thread, and
        // offThisThread would stay 0.
        connect(
            capture, &CameraCapture::frameCaptured, this,
            [this](FrameData* frame) {
                QMutexLocker lock(&mutex);
                // The cast is unchecked, so it holds only while the back-end delivers
                // PixelFrameData. From here on the collector owns the frame.
                received.append(static_cast<PixelFrameData*>(frame));
                // thread() is the thread the collector lives on; the comparison adds 1 for a frame
                // that came from another one.
                offThisThread += QThread::currentThread() != thread();
            },
            Qt::DirectConnection);
        // The default connection brings this lambda to the collector's thread, so shown needs no
        // lock. Only the layer id and size are copied, as the frame is not this slot's to keep.
        connect(capture, &CameraCapture::previewFrameReady, this, [this](FrameData* frame) {
            shown.append({frame->layerId(), frame->size()});
        });
    }
    // Deletes what is still in the list; a frame removed with takeLast belongs to its taker.
    ~FrameCollector() override { qDeleteAll(received); }
    // Returns a copy of the list, so a test can loop over it while the camera thread appends. The
    // pointers still belong to the collector.
    QList<PixelFrameData*> frames() const
    {
        QMutexLocker lock(&mutex);
        return received;
    }
    // Hands ownership of the newest frame to the caller. The list must not be empty.
    PixelFrameData* takeLast()
    {
        QMutexLocker lock(&mutex);
        return received.takeLast();
    }

    // Guards received and offThisThread, which the camera thread writes. It is mutable so that the
    // const frames() can lock it.
    mutable QMutex mutex;
    QList<PixelFrameData*> received;
    int offThisThread = 0;
    QList<std::pair<QString, QSize>> shown;
};

// A match must rest on more than the word "webcam": "Webcamoid" and "Iriun Webcam" count as
// virtual, while "HD Pro Webcam C920" and "USB2.0 HD UVC WebCam" do not. A null name counts as not
// virtual.
TEST(CameraInfo, VirtualCameraWordsAreFoundInAnyCase)
{
    const QStringList virtualNames = {
        QStringLiteral("OBS Virtual Camera"), QStringLiteral("ManyCam Video Source"), QStringLiteral("XSplit VCam"),
        QStringLiteral("Snap Camera"),        QStringLiteral("NDI Webcam Input"),     QStringLiteral("DroidCam Source 3"),
        QStringLiteral("Iriun Webcam"),       QStringLiteral("EpocCam"),              QStringLiteral("Camo"),
        QStringLiteral("mmhmm"),              QStringLiteral("Streamlabs Cam"),       QStringLiteral("PRISM Lens"),
        QStringLiteral("NewTek NDI"),         QStringLiteral("Avatarify"),            QStringLiteral("ChromaCam"),
        QStringLiteral("SplitCam Video Driver"), QStringLiteral("e2eSoft VCam"),      QStringLiteral("YouCam 9"),
        QStringLiteral("Webcamoid"),          QStringLiteral("Logi Capture"),         QStringLiteral("NVIDIA Broadcast"),
        QStringLiteral("My VIRTUAL device"),
    };
    for (const QString& name : virtualNames)
        EXPECT_TRUE(CameraInfo::detectVirtualCamera(name)) << name.toStdString();
    for (const QString& name : {QStringLiteral("Integrated Camera"), QStringLiteral("HD Pro Webcam C920"),
                                QStringLiteral("USB2.0 HD UVC WebCam"), QString()})
        EXPECT_FALSE(CameraInfo::detectVirtualCamera(name)) << name.toStdString();
}

// Runs the two selection steps as a pair: chooseFormat picks an index for the wanted rate, then
// applyPreset may move it to the format that has the preset's size. Only the final choice is
// checked.
TEST(CameraFormatSelection, ChoosesFormatRateAndCaptureSize)
{
    // Builds a format with a single rate range and no pixel format name.
    auto format = [](int w, int h, double minFps, double maxFps) {
        return CameraDevice::Format{QSize(w, h), {{minFps, maxFps}}, QString()};
    };
    struct Case
    {
        const char* what;
        QList<CameraDevice::Format> formats;
        int frameRate;
        // Index into formats, or -1 when no format is to be requested.
        int formatIndex;
        // Rate to request, where 0 leaves the rate to the device.
        int fps;
        Preset preset;
    };
    // Limits worth tracing: 1600x1200 is narrower than 1920 but its 1200 lines exceed 1080, so
    // 800x600 at index 2 wins. A wanted rate of 90 becomes 60, which 1-30 does not hold but 50-60
    // does, giving index 1. With 1080p at 30 and 720p at 5, the preset's size wins over the rate,
    // giving index 1 and fps 0.
    const Case cases[] = {
        {"4K is never chosen; the 720p preset switches to its format",
         {format(3840, 2160, 1, 30), format(1920, 1080, 1, 30), format(1280, 720, 1, 60), format(640, 480, 1, 30)},
         30, 2, 30, Preset::Size1280x720},
        {"the first format whose rates hold the rate, at that size",
         {format(1280, 720, 15, 15), format(1280, 720, 30, 30)}, 30, 1, 30, Preset::Size1280x720},
        {"the preset's size without the rate: the device's own rate",
         {format(1920, 1080, 30, 30), format(1280, 720, 5, 5)}, 30, 1, 0, Preset::Size1280x720},
        {"rates above 60 are asked as 60", {format(1280, 720, 1, 30), format(1280, 720, 50, 60)}, 90, 1, 60,
         Preset::Size1280x720},
        {"no preset size: the chosen format stays (medium)",
         {format(3840, 2160, 1, 30), format(1600, 1200, 1, 30), format(800, 600, 1, 30)}, 30, 2, 30, Preset::Medium},
        {"no rate fits: the device keeps its format and rate", {format(640, 360, 5, 10)}, 30, -1, 0, Preset::Medium},
        {"only formats above 1080p (high)", {format(3840, 2160, 1, 30)}, 30, -1, 0, Preset::High},
        {"no formats reported", {}, 30, -1, 0, Preset::None},
    };
    for (const Case& c : cases) {
        const CameraFormatSelection::Choice chosen = CameraFormatSelection::applyPreset(
            c.formats, CameraFormatSelection::chooseFormat(c.formats, c.frameRate), c.frameRate);
        // The cases share one loop, so the streamed text is what tells which one failed.
        EXPECT_EQ(chosen.formatIndex, c.formatIndex) << c.what;
        EXPECT_EQ(chosen.fps, c.fps) << c.what;
        EXPECT_EQ(chosen.preset, c.preset) << c.what;
    }
}

// Needs no camera: the listing reads a temporary directory, and inputFor only describes the input
// to open.
TEST(V4l2CameraBackend, SkipsNodesThatAreNoCamerasAndAsksForTheChosenFormat)
{
    QTemporaryDir dev;
    QFile notADevice(dev.filePath(QStringLiteral("video0")));
    // Opening for writing creates an ordinary file, which has a video node's name but is no
    // device.
    ASSERT_TRUE(notADevice.open(QIODevice::WriteOnly));
    notADevice.close();
    V4l2CameraBackend backend(dev.path());
    EXPECT_TRUE(backend.devices().isEmpty());

    CameraDevice camera;
    camera.address = QStringLiteral("/dev/video4");
    // The two formats differ in size, rate and pixel format, so options built from the wrong index
    // would show up.
    camera.formats = {{QSize(1920, 1080), {{30, 30}}, QStringLiteral("mjpeg")},
                      {QSize(1280, 720), {{10, 10}}, QStringLiteral("yuyv422")}};
    // The choice is given as format index, rate and preset.
    const LibavCameraInput chosen = backend.inputFor(camera, {0, 30, Preset::Size1920x1080});
    EXPECT_EQ(chosen.formatName, QStringLiteral("video4linux2"));
    EXPECT_EQ(chosen.url, QStringLiteral("/dev/video4"));
    EXPECT_TRUE(chosen.nonBlocking);
    using Options = QList<QPair<QString, QString>>;
    // Lists compare element by element, so the order of the options is checked along with their
    // values.
    EXPECT_EQ(chosen.options, (Options{{QStringLiteral("video_size"), QStringLiteral("1920x1080")},
                                       {QStringLiteral("input_format"), QStringLiteral("mjpeg")},
                                       {QStringLiteral("framerate"), QStringLiteral("30")}}));
    // With index -1 and rate 0 nothing is requested, and the device keeps its own settings.
    EXPECT_TRUE(backend.inputFor(camera, {-1, 0, Preset::None}).options.isEmpty());
}

// 0 and 61 lie just outside the range and leave the initial 30 untouched without a signal; 60 is
// the upper limit and is still accepted.
TEST(CameraCapture, FrameRateOutsideOneToSixtyIsIgnored)
{
    CameraCapture capture;
    QSignalSpy changed(&capture, &CameraCapture::frameRateChanged);
    capture.setFrameRate(0);
    capture.setFrameRate(61);
    EXPECT_EQ(capture.frameRate(), 30);
    EXPECT_EQ(changed.count(), 0);
    capture.setFrameRate(60);
    EXPECT_EQ(capture.frameRate(), 60);
    EXPECT_EQ(changed.count(), 1);
}

// Of seven entries two remain. The repeated usb-1 is dropped and the first name kept, usb-2 goes
// by its name, and the two called "Plain name" can only be recognised by their ids.
TEST_F(CameraCaptureTest, ListingSkipsVirtualAndRepeatedCameras)
{
    CameraDevice loopback = LavfiCameraBackend::device(QStringLiteral("platform:v4l2loopback-000"),
                                                       QStringLiteral("Dummy video device"), {QSize(640, 480)});
    loopback.isLoopback = true;
    const QSize vga(640, 480);
    backend->setDevices({
        LavfiCameraBackend::device(QStringLiteral("usb-1"), QStringLiteral("HD Webcam"), {vga}),
        LavfiCameraBackend::device(QStringLiteral("usb-1"), QStringLiteral("Same camera again"), {vga}),
        LavfiCameraBackend::device(QStringLiteral("usb-2"), QStringLiteral("OBS Virtual Camera"), {vga}),
        LavfiCameraBackend::device(QStringLiteral("platform:CMIO-7"), QStringLiteral("Plain name"), {vga}),
        LavfiCameraBackend::device(QStringLiteral("Virtual-9"), QStringLiteral("Plain name"), {vga}),
        loopback,
        LavfiCameraBackend::device(QStringLiteral("usb-3"), QStringLiteral("Integrated Camera"), {vga}),
    });

    const QList<CameraInfo*> cameras = CameraCapture::availableCameras();
    // An assertion, because the lines below index into the list.
    ASSERT_EQ(cameras.size(), 2);
    EXPECT_EQ(cameras[0]->deviceId(), QStringLiteral("usb-1"));
    EXPECT_EQ(cameras[0]->displayName(), QStringLiteral("HD Webcam"));
    EXPECT_EQ(cameras[1]->deviceId(), QStringLiteral("usb-3"));
    // The index counts the listed cameras, not the back-end's entries: usb-3 is the seventh entry
    // but gets index 1. Having no parent, the objects belong to the caller, who deletes them.
    for (int i = 0; i < cameras.size(); ++i) {
        EXPECT_EQ(cameras[i]->index(), i);
        EXPECT_FALSE(cameras[i]->isVirtual());
        EXPECT_FALSE(cameras[i]->isBuiltin());
        EXPECT_EQ(cameras[i]->parent(), nullptr);
    }
    qDeleteAll(cameras);

    // Being left out of the listing is not enough, since a caller may still pass a stored id.
    // Starting must refuse these cameras too, with a message of its own rather than the one for an
    // unknown camera.
    for (const QString& id : {QStringLiteral("usb-2"), QStringLiteral("platform:CMIO-7"),
                              QStringLiteral("Virtual-9"), QStringLiteral("platform:v4l2loopback-000")}) {
        CameraCapture capture;
        QSignalSpy failed(&capture, &CameraCapture::captureFailed);
        EXPECT_FALSE(capture.start(id)) << id.toStdString();
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed[0][0].toString(), QStringLiteral("暂不支持虚拟摄像头"));
    }
}

TEST_F(CameraCaptureTest, UnknownCameraFailsAndKeepsItsId)
{
    CameraCapture capture;
    QSignalSpy failed(&capture, &CameraCapture::captureFailed);
    QSignalSpy idChanged(&capture, &CameraCapture::cameraDeviceIdChanged);
    QSignalSpy stopped(&capture, &CameraCapture::captureStopped);
    EXPECT_FALSE(capture.start(QStringLiteral("no-such-camera"), QStringLiteral("layer_1")));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].toString(), QStringLiteral("未找到匹配的摄像头设备"));
    // The id asked for remains readable after the failure, though cameraDeviceIdChanged is not
    // emitted for it.
    EXPECT_EQ(capture.cameraDeviceId(), QStringLiteral("no-such-camera"));
    EXPECT_EQ(idChanged.count(), 0);
    EXPECT_FALSE(capture.isCapturing());
    // Nothing was running, so stop must not announce a stop.
    capture.stop();
    EXPECT_EQ(stopped.count(), 0);
}

TEST_F(CameraCaptureTest, TestCameraGivesBgraFramesAtTheRequestedRate)
{
    // The 4K size comes first, so the expected choice at index 1 shows that it was passed over.
    backend->setDevices({LavfiCameraBackend::device(QStringLiteral("lavfi-1"), QStringLiteral("Test Camera"),
                                                    {QSize(3840, 2160), QSize(1280, 720)})});
    auto capture = std::make_unique<CameraCapture>();
    capture->setFrameRate(15);
    capture->setCaptureSize(QSize(640, 360));
    // Attached after setCaptureSize, so the spy sees only what start does.
    QSignalSpy sizeChanged(capture.get(), &CameraCapture::captureSizeChanged);
    FrameCollector collector(capture.get());

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(capture->start(QStringLiteral("lavfi-1"), QStringLiteral("layer_7")));
    EXPECT_TRUE(capture->isCapturing());
    // The 640x360 set above does not hold: the chosen preset gives 1280x720, and
    // captureSizeChanged stays silent about it.
    EXPECT_EQ(capture->captureSize(), QSize(1280, 720));
    EXPECT_EQ(sizeChanged.count(), 0);
    ASSERT_EQ(backend->choices().size(), 1);
    EXPECT_EQ(backend->choices()[0].formatIndex, 1);
    EXPECT_EQ(backend->choices()[0].fps, 15);

    // 31 frames span the 30 intervals measured below.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return collector.frames().size() >= 31; }, 10000));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    for (PixelFrameData* frame : collector.frames()) {
        EXPECT_EQ(frame->parent(), nullptr);
        EXPECT_EQ(frame->size(), QSize(1280, 720));
        EXPECT_EQ(frame->geometry(), QRect(0, 0, 1280, 720));
        EXPECT_EQ(frame->sourceType(), FrameData::SourceType_Camera);
        EXPECT_EQ(frame->textureFormat(), FrameData::TextureFormat_BGRA8);
        EXPECT_EQ(frame->layerId(), QStringLiteral("layer_7"));
        EXPECT_EQ(frame->getPlatformType(), QStringLiteral("linux"));
        EXPECT_GE(frame->timestampMs(), before);
        // The clock is read afresh because the camera is still running, and the list may hold
        // frames stamped later than the "after" value.
        EXPECT_LE(frame->timestampMs(), QDateTime::currentMSecsSinceEpoch());
        ASSERT_NE(frame->getPixelBuffer(), nullptr);
        EXPECT_EQ(frame->getPixelBuffer()->format(), PixelBuffer::Format::BGRA8);
        EXPECT_EQ(frame->getPixelBuffer()->size(), QSize(1280, 720));
    }
    {
        // Locks directly instead of calling frames(), because the count and the list size must
        // come from the same moment.
        QMutexLocker lock(&collector.mutex);
        EXPECT_EQ(collector.offThisThread, collector.received.size()) << "every frame comes on the camera's thread";
    }
    // The latest pictures are shown on this thread.
    ASSERT_FALSE(collector.shown.isEmpty());
    EXPECT_EQ(collector.shown.last(), std::make_pair(QStringLiteral("layer_7"), QSize(1280, 720)));
    // The source's colour, converted to BGRA with opaque alpha.
    const PixelBuffer* picture = collector.frames().last()->getPixelBuffer();
    // Centre of the picture: row 360 of 720, then 640 pixels of 4 bytes each. Rows are stepped by
    // the stride, which can be larger than 1280 * 4.
    const std::uint8_t* pixel = picture->planeData(0) + 360 * picture->planeStride(0) + 640 * 4;
    const QColor expected = LavfiCameraBackend::color();
    // Bytes run blue, green, red, alpha. The margin of 4 allows for rounding in the colour
    // conversion.
    EXPECT_NEAR(pixel[0], expected.blue(), 4);
    EXPECT_NEAR(pixel[1], expected.green(), 4);
    EXPECT_NEAR(pixel[2], expected.red(), 4);
    EXPECT_EQ(pixel[3], 255);

    // 30 intervals at 15 frames a second take about two seconds.
    const QList<PixelFrameData*> all = collector.frames();
    // From the 31st-last frame to the last there are 30 intervals of 1/15 second, about 2000 ms.
    // The limit of 1500 leaves room for jitter.
    const qint64 span = all.last()->timestampMs() - all[all.size() - 31]->timestampMs();
    EXPECT_GT(span, 1500) << "frames came faster than asked";
    EXPECT_LT(after - before, 6000);

    // A frame outlives the capture that made it: its consumer deletes it.
    QSignalSpy stopped(capture.get(), &CameraCapture::captureStopped);
    // Taken out of the collector so that it is not deleted a second time there.
    PixelFrameData* kept = collector.takeLast();
    // The guard turns null if anything deletes the frame, which makes the check after the reset
    // possible without touching a dead object.
    QPointer<PixelFrameData> guard(kept);
    capture->stop();
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_FALSE(capture->isCapturing());
    const qsizetype afterStop = collector.frames().size();
    // The condition is never true, so this just lets 300 ms pass in which a late frame could still
    // arrive.
    TestEnvironment::waitFor([] { return false; }, 300);
    EXPECT_EQ(collector.frames().size(), afterStop);
    capture.reset();
    ASSERT_FALSE(guard.isNull());
    EXPECT_EQ(kept->getPixelBuffer()->width(), 1280);
    delete kept;
}

TEST_F(CameraCaptureTest, RunsWithoutLeaksOrLateFramesAndStampsAnEmptyLayer)
{
    backend->setDevices({LavfiCameraBackend::device(QStringLiteral("lavfi-2"), QStringLiteral("Small Camera"),
                                                    {QSize(320, 180)})});
    // Baseline for the leak check; buffers that are already alive do not matter, only the
    // difference.
    const int buffersBefore = PixelBuffer::liveCount();
    {
        // No one is connected to frameCaptured here, so no consumer deletes the frames and the
        // capture has to release them itself.
        CameraCapture unwatched;
        ASSERT_TRUE(unwatched.start(QStringLiteral("lavfi-2")));
        TestEnvironment::waitFor([] { return false; }, 400);
        unwatched.stop();
        QCoreApplication::processEvents();
    }
    // Gives work still queued for this thread a chance to finish before the buffers are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(PixelBuffer::liveCount(), buffersBefore);

    {
        // Destroyed while running: nothing posted after it reaches the dead object.
        auto running = std::make_unique<CameraCapture>();
        FrameCollector collector(running.get());
        ASSERT_TRUE(running->start(QStringLiteral("lavfi-2")));
        // Two frames prove that delivery is under way when the capture is destroyed.
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return collector.frames().size() >= 2; }, 5000));
        // The collector outlives the capture here, so a frame arriving late would still have a
        // receiver.
        running.reset();
        TestEnvironment::waitFor([] { return false; }, 200);
    }

    CameraCapture capture;
    capture.setLayerId(QStringLiteral("old_layer"));
    FrameCollector collector(&capture);
    ASSERT_TRUE(capture.start(QStringLiteral("lavfi-2")));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !collector.frames().isEmpty(); }, 5000));
    // start was called without a layer, and that empty value replaces the "old_layer" set before
    // it.
    EXPECT_TRUE(collector.frames()[0]->layerId().isEmpty());
    // Medium: no preset size, so the capture size stays and the camera's own size is used.
    EXPECT_EQ(capture.captureSize(), QSize(1280, 720));
    EXPECT_EQ(collector.frames()[0]->size(), QSize(320, 180));
    // The capture is still running, so a second start is refused even for the same camera.
    EXPECT_FALSE(capture.start(QStringLiteral("lavfi-2")));
}

} // namespace
