// The layer manager on the test X server (two 1920x1080 screens) and a lavfi-fed test camera.
#include "sources/BackgroundListModel.h"
#include "capture/CameraCapture.h"
#include "CapturedMessages.h"
#include "capture/FrameData.h"
#include "JsCallbacks.h"
#include "LavfiCameraBackend.h"
#include "sources/LayerManager.h"
#include "capture/ScreenCapture.h"
#include "TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMutex>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives a LayerManager by adding, refusing and removing screen, region, camera and image layers,
// then checks the model rows, callback texts and frames that result. GoogleTest builds a new
// fixture for each test, so the manager and its id counter start afresh. Frames reach the sink by
// two paths: a mutex-guarded list filled on the capture's thread, and a plain list filled on the
// test's thread. A typical test adds a layer, waits until enough frames carry its id, and then
// reads the model. Teardown removes the layers before it takes the camera backend away.
const QString kScreenTaken = QStringLiteral("屏幕捕获源只能添加1个，已存在屏幕捕获源（全屏录制和区域录制互斥）");
const QString kCameraFailed = QStringLiteral("摄像头启动失败，可能被其他应用占用或不支持当前配置");

// Receives every frame as the record controller does, on the capture's thread: it is the one
// that deletes them. The camera pictures shown on this thread are noted apart.
struct FrameSink : QObject
{
    // A copy of what the tests need from a frame, since the frame itself is deleted as soon as it
    // has been noted.
    struct Received
    {
        QString signalId;
        QString frameId;
        QSize size;
        // True when the slot ran on a thread other than the sink's own, which is the test's
        // thread.
        bool onCaptureThread = false;
    };

    explicit FrameSink(LayerManager* manager)
    {
        // The default connection type runs this lambda on the sink's own thread, so shown needs no
        // lock. The frame is only read here and not deleted.
        connect(manager, &LayerManager::cameraFrameReady, this, [this](FrameData* frame) {
            shown.append({frame->layerId(), frame->layerId(), frame->size(), QThread::currentThread() != thread()});
        });
        // A direct connection runs the lambda on whichever thread emits the signal. That makes the
        // thread comparison meaningful, and it is why received needs the mutex.
        connect(
            manager, &LayerManager::frameReceived, this,
            [this](const QString& layerId, FrameData* frame) {
                const bool away = QThread::currentThread() != thread();
                QMutexLocker lock(&mutex);
                // Id and size must be copied out before the delete below, because the frame is
                // gone after it.
                received.append({layerId, frame->layerId(), frame->size(), away});
                delete frame;
            },
            Qt::DirectConnection);
    }
    // Returns a copy taken under the lock, so callers can go through it while captures keep
    // appending.
    QList<Received> receivedSoFar() const
    {
        QMutexLocker lock(&mutex);
        return received;
    }
    // Counts by the id the signal carried, not the one stamped on the frame; a test compares the
    // two separately.
    int countFor(const QString& layerId) const
    {
        const QList<Received> all = receivedSoFar();
        return int(std::count_if(all.cbegin(), all.cend(), [&](const Received& r) { return r.signalId == layerId; }));
    }
    // The count is a total since the sink was made, not since this call. To see new frames from a
    // layer that already delivered some, pass the old count plus the number wanted, as the restart
    // test does with atStop + 3.
    bool waitFor(const QString& layerId, int frames) const
    {
        return TestEnvironment::waitFor([&] { return countFor(layerId) >= frames; }, 15000);
    }

    // Guards received only; mutable so that the const readers can lock it.
    mutable QMutex mutex;
    QList<Received> received;
    QList<Received> shown;
};

class LayerManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests rely on exactly two screens: index 1 is the last valid one and index 2 the
        // first missing one, and the count appears in the expected refusal texts.
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        backend = std::make_shared<LavfiCameraBackend>();
        backend->setDevices({LavfiCameraBackend::device(QStringLiteral("lavfi-cam"), QStringLiteral("Test Camera"),
                                                        {QSize(320, 240)}, 30)});
        // Must be in place before a test adds a camera layer, so that lavfi-cam can be found.
        CameraCapture::setDeviceBackend(backend);
        // A known starting rate, so the later changes to 5 and 20 can be told apart from it.
        manager.setCaptureFrameRate(10);
    }
    void TearDown() override
    {
        // Layers go first, while the backend is still set; the backend is withdrawn only after the
        // deferred deletions and remaining events have been handled.
        manager.clearAllLayers();
        // Records and captures go by deferred deletion; let them go before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        CameraCapture::setDeviceBackend(nullptr);
    }
    LayerListModel* layers() { return manager.layerListModel(); }
    // The running screen capture, if any.
    ScreenCapture* runningScreenCapture()
    {
        // Being a child of the manager is not enough: a stopped capture stays a child until it is
        // started again or deleted, so isCapturing() decides.
        for (ScreenCapture* capture : manager.findChildren<ScreenCapture*>()) {
            if (capture->isCapturing())
                return capture;
        }
        return nullptr;
    }

    std::shared_ptr<LavfiCameraBackend> backend;
    // Declared before the tester and the sink because both take it in their initializers. Members
    // are destroyed in reverse order, so those two are gone before the manager is.
    LayerManager manager;
    // Watches the model through the whole test and aborts at once if a row change breaks the item
    // model rules, even where a test checks nothing itself.
    QAbstractItemModelTester tester {manager.layerListModel(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    FrameSink sink {&manager};
};

} // namespace

// Several cases break more than one rule at a time, so the text that comes back shows which check
// runs first. For example, screen 2 with a zero size must report the screen, and x = -5 with width
// 0 must report the size.
TEST_F(LayerManagerTest, RefusalsComeInOrderWithTheirExactTexts)
{
    const struct {
        const char* what;
        std::function<bool(LayerManager&, const JsCallbacks&)> add;
        QString message;
    } cases[] = {
        {"negative screen", [](LayerManager& m, const JsCallbacks& c) { return m.addScreenLayer(-1, {}, c.onSuccess(), c.onFailure()); },
         QStringLiteral("无效的屏幕索引: -1")},
        {"screen past the last",
         [](LayerManager& m, const JsCallbacks& c) { return m.addScreenLayer(2, {}, c.onSuccess(), c.onFailure()); },
         QStringLiteral("屏幕索引 2 超出范围，可用屏幕数量: 2")},
        {"region on a missing screen before its size",
         [](LayerManager& m, const JsCallbacks& c) { return m.addScreenRegionLayer(2, -5, 0, 0, 0, {}, {}, c.onSuccess(), c.onFailure()); },
         QStringLiteral("屏幕索引 2 超出范围，可用屏幕数量: 2")},
        {"size before position",
         [](LayerManager& m, const JsCallbacks& c) { return m.addScreenRegionLayer(0, -5, 0, 0, 10, {}, {}, c.onSuccess(), c.onFailure()); },
         QStringLiteral("无效的区域尺寸: width=0, height=10")},
        {"negative position",
         [](LayerManager& m, const JsCallbacks& c) { return m.addScreenRegionLayer(0, 0, -1, 10, 10, {}, {}, c.onSuccess(), c.onFailure()); },
         QStringLiteral("无效的区域坐标: x=0, y=-1，坐标不能为负数")},
        {"past the right edge",
         [](LayerManager& m, const JsCallbacks& c) { return m.addScreenRegionLayer(1, 1, 0, 1920, 10, {}, {}, c.onSuccess(), c.onFailure()); },
         QStringLiteral("选择的区域超出屏幕范围（不能跨屏幕）：区域右边界 1921 超出屏幕宽度 1920")},
        {"past the bottom edge",
         [](LayerManager& m, const JsCallbacks& c) { return m.addScreenRegionLayer(0, 0, 1000, 10, 81, {}, {}, c.onSuccess(), c.onFailure()); },
         QStringLiteral("选择的区域超出屏幕范围（不能跨屏幕）：区域下边界 1081 超出屏幕高度 1080")},
        {"sums that would overflow an int",
         [](LayerManager& m, const JsCallbacks& c) {
             // The right edge is 2147483647 + 2147483647 = 4294967294, more than a 32-bit int
             // holds. The expected text contains the true sum, so the edge has to be computed in a
             // wider type.
             return m.addScreenRegionLayer(0, 2147483647, 0, 2147483647, 10, {}, {}, c.onSuccess(), c.onFailure());
         },
         QStringLiteral("选择的区域超出屏幕范围（不能跨屏幕）：区域右边界 4294967294 超出屏幕宽度 1920")},
        {"empty camera id",
         [](LayerManager& m, const JsCallbacks& c) { return m.addCameraLayer({}, {}, c.onSuccess(), c.onFailure()); },
         QStringLiteral("无效的摄像头设备ID: 设备ID不能为空")},
        {"nothing to remove",
         [](LayerManager& m, const JsCallbacks& c) { return m.removeAllScreenLayer(c.onSuccess(), c.onFailure()); },
         QStringLiteral("没有可移除的屏幕捕获源")},
    };
    for (const auto& c : cases) {
        CapturedMessages messages;
        JsCallbacks callbacks;
        EXPECT_FALSE(c.add(manager, callbacks)) << c.what;
        EXPECT_EQ(callbacks.failures(), QStringList {c.message}) << c.what;
        EXPECT_EQ(callbacks.successes(), 0) << c.what;
        // A refusal is also logged, once, with the same text that the failure callback gets.
        EXPECT_EQ(messages.count(QtWarningMsg, c.message), 1) << c.what;
        EXPECT_EQ(layers()->layerCount(), 0) << c.what;
    }

    // A rectangle that ends exactly at the edges is accepted; after it every screen-type layer
    // is refused as a second one, whatever its arguments.
    JsCallbacks accepted;
    // 1820 + 100 = 1920 and 980 + 100 = 1080, so both edges touch the screen's limits without
    // passing them.
    ASSERT_TRUE(manager.addScreenRegionLayer(1, 1820, 980, 100, 100, {}, {}, accepted.onSuccess(), accepted.onFailure()));
    EXPECT_EQ(accepted.successes(), 1);
    // Both attempts also carry bad arguments, screen -1 and then screen 7 with an empty size.
    // Getting the "already exists" text instead shows that this check comes before the argument
    // checks.
    for (int attempt = 0; attempt < 2; ++attempt) {
        JsCallbacks refused;
        const bool added = attempt == 0
            ? manager.addScreenLayer(-1, {}, refused.onSuccess(), refused.onFailure())
            : manager.addScreenRegionLayer(7, -1, -1, 0, 0, {}, {}, refused.onSuccess(), refused.onFailure());
        EXPECT_FALSE(added);
        EXPECT_EQ(refused.failures(), QStringList {kScreenTaken});
    }
    EXPECT_EQ(layers()->layerCount(), 1);
}

TEST_F(LayerManagerTest, LayerIdsComeFromNamesOrTheCounterAndStayUniqueFileNames)
{
    ASSERT_TRUE(manager.addScreenLayer(0, {}));
    LayerInfo* screen = layers()->layerInfoAt(0);
    EXPECT_EQ(screen->layerId(), QStringLiteral("layer_1"));
    EXPECT_EQ(screen->layerName(), QStringLiteral("屏幕 0"));
    // Removing the screen layers does not turn the counter back, so the next unnamed layer is
    // layer_2.
    ASSERT_TRUE(manager.removeAllScreenLayer());
    EXPECT_EQ(layers()->layerCount(), 0);
    ASSERT_TRUE(manager.addScreenRegionLayer(1, 0, 0, 640, 480, {}, {}));
    EXPECT_EQ(layers()->layerInfoAt(0)->layerId(), QStringLiteral("layer_2"));
    EXPECT_EQ(layers()->layerInfoAt(0)->layerName(), QStringLiteral("屏幕区域 1 (640x480)"));

    // Clearing everything does restart the counter. The screen named Main then uses no number,
    // which leaves layer_1 for the unnamed image layer.
    manager.clearAllLayers();
    EXPECT_EQ(layers()->layerCount(), 0);
    ASSERT_TRUE(manager.addScreenLayer(0, QStringLiteral("Main")));
    EXPECT_EQ(layers()->layerInfoAt(0)->layerId(), QStringLiteral("Main"));
    EXPECT_EQ(layers()->layerInfoAt(0)->layerName(), QStringLiteral("Main"));
    ASSERT_TRUE(manager.addImageLayer(2, {}, {}, QStringLiteral("#FFFFFF"), {}));
    EXPECT_EQ(layers()->layerInfoAt(1)->layerId(), QStringLiteral("layer_1"));

    // A camera is named by its own device name, which may hold anything: a name whose file
    // stem another layer already has gets an id of its own, the name stays as given.
    manager.clearAllLayers();
    backend->setDevices({LavfiCameraBackend::device(QStringLiteral("cam/0"), QStringLiteral("Cam"), {QSize(320, 240)})});
    // The two names differ, but ':' and '/' lead to the same file stem. The camera, added second,
    // therefore gets the id Main/1_2 while its layerName stays Main/1.
    ASSERT_TRUE(manager.addImageLayer(2, {}, {}, QStringLiteral("#000000"), QStringLiteral("Main:1")));
    ASSERT_TRUE(manager.addCameraLayer(QStringLiteral("cam/0"), QStringLiteral("Main/1")));
    LayerInfo* camera = layers()->layerInfoAt(1);
    EXPECT_EQ(camera->layerName(), QStringLiteral("Main/1"));
    EXPECT_EQ(camera->layerId(), QStringLiteral("Main/1_2"));
    EXPECT_NE(camera->fileStem(), layers()->layerInfoAt(0)->fileStem());
    // Frames must arrive under the changed id, not under the name that was asked for.
    EXPECT_TRUE(sink.waitFor(camera->layerId(), 1));
}

TEST_F(LayerManagerTest, ScreenRectangleAndCameraLayersDeliverFramesStampedWithTheirIds)
{
    JsCallbacks screenCallbacks;
    ASSERT_TRUE(manager.addScreenLayer(0, {}, screenCallbacks.onSuccess(), screenCallbacks.onFailure()));
    EXPECT_EQ(screenCallbacks.successes(), 1);
    LayerInfo* screen = manager.layerListModel()->getLayer(QStringLiteral("layer_1"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->layerType(), LayerType_Screen);
    EXPECT_EQ(screen->zIndex(), 0);
    EXPECT_EQ(screen->screenIndex(), 0);
    EXPECT_EQ(screen->videoSize(), QSize(1920, 1080));
    EXPECT_EQ(screen->geometry(), QRectF(0, 0, 1, 1));
    EXPECT_TRUE(screen->sourceRegion().isEmpty());
    ASSERT_TRUE(sink.waitFor(QStringLiteral("layer_1"), 3));

    // The rate reaches running captures too: a recording captures at its own rate.
    manager.setCaptureFrameRate(5);
    // Asserted first because the next line dereferences the result.
    ASSERT_NE(runningScreenCapture(), nullptr);
    EXPECT_EQ(runningScreenCapture()->captureFps(), 5);
    ASSERT_TRUE(manager.removeAllScreenLayer());

    ASSERT_TRUE(manager.addScreenRegionLayer(1, 100, 200, 640, 480, {}, QStringLiteral("Terminal")));
    LayerInfo* region = manager.layerListModel()->getLayer(QStringLiteral("layer_2"));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->sourceRegion(), QRect(100, 200, 640, 480));
    // The region is only recorded in sourceRegion: the video size stays that of the whole screen,
    // and the size check further down expects 1920x1080 frames for this layer too.
    EXPECT_EQ(region->videoSize(), QSize(1920, 1080));
    EXPECT_EQ(region->geometry(), QRectF(0, 0, 1, 1));
    EXPECT_EQ(region->screenIndex(), 1);
    EXPECT_EQ(region->windowName(), QStringLiteral("Terminal"));
    ASSERT_NE(runningScreenCapture(), nullptr);
    // A capture created after the change starts at 5, so the manager keeps the rate for new
    // captures as well as passing it to running ones.
    EXPECT_EQ(runningScreenCapture()->captureFps(), 5);
    ASSERT_TRUE(sink.waitFor(QStringLiteral("layer_2"), 3));

    JsCallbacks cameraCallbacks;
    ASSERT_TRUE(manager.addCameraLayer(QStringLiteral("lavfi-cam"), {}, cameraCallbacks.onSuccess(),
                                       cameraCallbacks.onFailure()));
    EXPECT_EQ(cameraCallbacks.successes(), 0); // only with the first frame
    // The layer is in the model before its first frame, although success has not been reported
    // yet.
    LayerInfo* camera = manager.layerListModel()->getLayer(QStringLiteral("layer_3"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->layerType(), LayerType_Camera);
    EXPECT_EQ(camera->layerName(), QStringLiteral("摄像头 lavfi-cam"));
    EXPECT_EQ(camera->zIndex(), 999);
    EXPECT_EQ(camera->cornerRadius(), 1.0);
    // By default the camera takes 0.3 of each side starting at 0.7, which ends at 1.0: the bottom
    // right corner. The comparison allows for floating-point rounding.
    EXPECT_NEAR(camera->geometry().x(), 0.7, 1e-6);
    EXPECT_NEAR(camera->geometry().y(), 0.7, 1e-6);
    EXPECT_NEAR(camera->geometry().width(), 0.3, 1e-9);
    EXPECT_NEAR(camera->geometry().height(), 0.3, 1e-9);
    ASSERT_TRUE(sink.waitFor(QStringLiteral("layer_3"), 5));
    // Five frames have arrived by now, yet success was reported once, not once per frame.
    EXPECT_EQ(cameraCallbacks.successes(), 1);
    EXPECT_TRUE(cameraCallbacks.failures().isEmpty());

    JsCallbacks secondCamera;
    EXPECT_FALSE(manager.addCameraLayer(QStringLiteral("lavfi-cam"), {}, secondCamera.onSuccess(), secondCamera.onFailure()));
    EXPECT_EQ(secondCamera.failures(), QStringList {QStringLiteral("摄像头只能添加1个，已存在摄像头源")});

    // A snapshot, because the screen and camera captures are still running and appending on their
    // own threads.
    const QList<FrameSink::Received> received = sink.receivedSoFar();
    for (const FrameSink::Received& frame : received) {
        EXPECT_EQ(frame.frameId, frame.signalId);
        EXPECT_TRUE(frame.onCaptureThread) << "no frame passes this thread";
        EXPECT_EQ(frame.size, frame.signalId == QStringLiteral("layer_3") ? QSize(320, 240) : QSize(1920, 1080));
    }
    // The camera's pictures, and only they, are shown on this thread.
    EXPECT_FALSE(sink.shown.isEmpty());
    for (const FrameSink::Received& picture : std::as_const(sink.shown)) {
        EXPECT_EQ(picture.frameId, QStringLiteral("layer_3"));
        EXPECT_FALSE(picture.onCaptureThread);
        EXPECT_EQ(picture.size, QSize(320, 240));
    }

    manager.removeAllCameraLayer();
    EXPECT_FALSE(layers()->hasLayerOfType(LayerType_Camera));
    EXPECT_TRUE(layers()->hasLayerOfType(LayerType_Screen));
    manager.clearAllLayers();
    EXPECT_EQ(layers()->layerCount(), 0);
    ASSERT_TRUE(manager.addScreenLayer(1, {}));
    // The id is layer_1 again after three numbered layers, because clearAllLayers() restarted the
    // counter.
    EXPECT_EQ(layers()->layerInfoAt(0)->layerId(), QStringLiteral("layer_1"));
}

// A recording's end stops the screen capture and keeps its layer; no frame comes after the stop.
// Started again, the capture takes its layer's screen at the rate set since.
TEST_F(LayerManagerTest, StoppedScreenCapturesStartAgainOnTheirLayersScreen)
{
    ASSERT_TRUE(manager.addScreenRegionLayer(1, 100, 200, 640, 480, {}, QStringLiteral("Terminal")));
    ASSERT_TRUE(sink.waitFor(QStringLiteral("layer_1"), 3));
    ScreenCapture* capture = runningScreenCapture();
    ASSERT_NE(capture, nullptr);

    manager.stopScreenCaptures();
    EXPECT_FALSE(capture->isCapturing());
    EXPECT_EQ(layers()->layerCount(), 1);
    // Read after the stop has returned, so frames delivered up to then are counted and a later one
    // would raise the total.
    const int atStop = sink.countFor(QStringLiteral("layer_1"));
    // Delivers calls still queued for the manager, so a frame waiting there would show up. The 300
    // ms wait that follows spans about three frame intervals at 10 frames per second.
    QCoreApplication::sendPostedEvents(&manager, QEvent::MetaCall);
    QTest::qWait(300);
    EXPECT_EQ(sink.countFor(QStringLiteral("layer_1")), atStop);
    // A second screen layer is still refused: the stopped one holds its place.
    JsCallbacks second;
    EXPECT_FALSE(manager.addScreenLayer(0, {}, second.onSuccess(), second.onFailure()));
    EXPECT_EQ(second.failures(), QStringList {kScreenTaken});

    manager.setCaptureFrameRate(20);
    QString failure;
    // The return value is the number of captures started: 1 here, and 0 below when the capture is
    // already running.
    EXPECT_EQ(manager.startStoppedScreenCaptures(&failure), 1);
    EXPECT_TRUE(failure.isEmpty());
    // The same object is reused, so a stop and start does not create a second capture.
    EXPECT_EQ(runningScreenCapture(), capture);
    EXPECT_EQ(capture->screenIndex(), 1);
    EXPECT_EQ(capture->captureFps(), 20);
    ASSERT_TRUE(sink.waitFor(QStringLiteral("layer_1"), atStop + 3));
    EXPECT_EQ(sink.receivedSoFar().last().frameId, QStringLiteral("layer_1"));
    // Running captures are left as they are.
    EXPECT_EQ(manager.startStoppedScreenCaptures(&failure), 0);
}

TEST_F(LayerManagerTest, ACameraThatDoesNotStartLeavesNothingAndReportsOnce)
{
    JsCallbacks failing;
    const QString name = QStringLiteral("Webcam");
    // The failure is known before the call returns: the result is false, the callback has run and
    // the layer is gone, which frees the id Webcam for the next attempt.
    EXPECT_FALSE(manager.addCameraLayer(QStringLiteral("no-such-camera"), name, failing.onSuccess(), failing.onFailure()));
    EXPECT_FALSE(layers()->hasLayerOfType(LayerType_Camera));
    EXPECT_EQ(failing.failures(), QStringList {kCameraFailed});

    // The failed capture's own report arrives only later; it must neither reach QML a second
    // time nor take down a new camera layer that got the same id meanwhile.
    JsCallbacks working;
    ASSERT_TRUE(manager.addCameraLayer(QStringLiteral("lavfi-cam"), name, working.onSuccess(), working.onFailure()));
    // Three frames give the first capture's late report time to arrive before the checks below.
    ASSERT_TRUE(sink.waitFor(name, 3));
    EXPECT_EQ(failing.failures().size(), 1);
    EXPECT_EQ(failing.successes(), 0);
    EXPECT_EQ(working.successes(), 1);
    EXPECT_TRUE(working.failures().isEmpty());
    ASSERT_NE(layers()->getLayer(name), nullptr);
    EXPECT_EQ(layers()->getLayer(name)->layerType(), LayerType_Camera);
}

TEST_F(LayerManagerTest, ImageLayers)
{
    CapturedMessages messages;
    // Type 2 is refused without a colour, and types 1 and 3 are refused with an empty third
    // argument, even when an id or a colour is given. These refusals log no LayerManager warning.
    EXPECT_FALSE(manager.addImageLayer(2, {}, {}, {}, {}));
    EXPECT_FALSE(manager.addImageLayer(1, QStringLiteral("id"), {}, {}, {}));
    EXPECT_FALSE(manager.addImageLayer(3, {}, {}, QStringLiteral("#FFFFFF"), {}));
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("[LayerManager]")), 0);

    // An unlisted type with no other data is accepted, and the name and colour fall back to
    // defaults.
    ASSERT_TRUE(manager.addImageLayer(4, {}, {}, {}, {}));
    LayerInfo* odd = layers()->layerInfoAt(0);
    EXPECT_EQ(odd->layerType(), LayerType_Image);
    EXPECT_EQ(odd->layerName(), QStringLiteral("背景图层"));
    EXPECT_EQ(odd->backgroundType(), 4);
    EXPECT_TRUE(odd->imagePath().isEmpty());
    EXPECT_EQ(odd->backgroundColor(), QStringLiteral("#1E1E1E"));
    // These arguments are valid on their own; the refusal comes from the image layer that already
    // exists, and this one is logged.
    EXPECT_FALSE(manager.addImageLayer(2, {}, {}, QStringLiteral("#FFFFFF"), {}));
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("[LayerManager] 已存在图片图层，仅允许一个")), 1);

    // The default background needs a catalog with rows and no image layer yet.
    manager.clearAllLayers();
    // Called first without a catalog and then with an empty one; neither call may add a layer.
    manager.addDefaultImageLayerIfNeeded();
    BackgroundListModel catalog;
    manager.setBackgroundListModel(&catalog);
    manager.addDefaultImageLayerIfNeeded();
    EXPECT_EQ(layers()->layerCount(), 0);
    for (const char* name : {"1.jpg", "10.jpg"}) {
        auto* background = new BackgroundInfo();
        background->setImagePath(QStringLiteral("qrc:/korvanta_core/src/resources/background/") + QLatin1String(name));
        ASSERT_TRUE(catalog.addBackground(background));
    }
    manager.addDefaultImageLayerIfNeeded();
    // The second call finds the layer made by the first and adds nothing, so the count stays at 1.
    manager.addDefaultImageLayerIfNeeded();
    ASSERT_EQ(layers()->layerCount(), 1);
    LayerInfo* background = layers()->layerInfoAt(0);
    EXPECT_EQ(background->layerId(), QStringLiteral("默认背景"));
    EXPECT_EQ(background->layerName(), QStringLiteral("默认背景"));
    EXPECT_EQ(background->backgroundType(), 1);
    EXPECT_EQ(background->backgroundId(), catalog.getFirstBackgroundId());
    // Of the two rows, the one added first is used.
    EXPECT_EQ(background->imagePath(), QStringLiteral("qrc:/korvanta_core/src/resources/background/1.jpg"));
    manager.clearAllLayers();
    // The catalog is a local that dies with this test body, while the manager lives on through
    // TearDown, so it must not keep the pointer.
    manager.setBackgroundListModel(nullptr);
}
