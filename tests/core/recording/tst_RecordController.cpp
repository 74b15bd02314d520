// The record controller with a real layer manager on the test X server, real sessions and
// encoders, and fake sound captures, desktop switches and free-space figures.
#include "AudioFakes.h"
#include "recording/AudioManager.h"
#include "CapturedMessages.h"
#include "recording/DesktopSettings.h"
#include "capture/FrameData.h"
#include "project/HistoryListModel.h"
#include "JsCallbacks.h"
#include "MediaProbe.h"
#include "sources/LayerManager.h"
#include "recording/RecordController.h"
#include "project/RecordMetadata.h"
#include "recording/RecordSession.h"
#include "recording/RecordingCanvasSize.h"
#include "capture/ScreenCapture.h"
#include "capture/StreamCursor.h"
#include "SharedMemorySegments.h"
#include "recording/SystemController.h"
#include "SyntheticSound.h"
#include "TestEnvironment.h"
#include "ToneAnalysis.h"
#include "recording/ZoomEventTracker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <memory>

namespace {

using RC = RecordController;

// The taskbar and desktop-icon switches, as calls.
class FakeDesktop : public DesktopSettings
{
public:
    // The list belongs to the caller and is written to on each switch, so it has to outlive this
    // object. Rig declares desktopCalls ahead of system for that reason.
    explicit FakeDesktop(QStringList* calls)
        : m_calls(calls)
    {
    }
    // Taskbar and icons are both reported as present, so a controller told to hide them has
    // something to switch and the calls show up in the list.
    bool hasTaskbar() const override { return true; }
    bool readTaskbarAutoHide(QByteArray* text) override { return read(text, "false"); }
    bool setTaskbarAutoHide(bool on) override { return note(QStringLiteral("taskbar autohide %1").arg(on)); }
    bool hasDesktopIcons() const override { return true; }
    bool readDesktopIconsShown(QByteArray* text) override { return read(text, "true"); }
    bool setDesktopIconsShown(bool shown) override { return note(QStringLiteral("icons shown %1").arg(shown)); }
    bool refreshDesktop() override { return true; }

private:
    // The text handed back is fixed and does not follow earlier set calls: auto-hide reads "false"
    // and the icons read "true" however they were last switched. These are the values a recording
    // is expected to restore when it ends.
    static bool read(QByteArray* text, const char* value)
    {
        *text = value;
        return true;
    }
    // Each switch becomes one line of text in call order, with the bool printed as 1 or 0, so a
    // test can compare a whole sequence such as "taskbar autohide 1" then "icons shown 0".
    bool note(const QString& call)
    {
        m_calls->append(call);
        return true;
    }
    QStringList* m_calls;
};

// The timers among these objects' children that run more often than once a second.
QStringList shortTimers(std::initializer_list<const QObject*> owners)
{
    QStringList found;
    for (const QObject* owner : owners) {
        // The search goes through all descendants, not just direct children, which is why the text
        // names the class of the timer's own parent: a timer deep below an owner can still be
        // recognised.
        for (const QTimer* timer : owner->findChildren<QTimer*>()) {
            // Timers that exist but are stopped do not count, and neither does one that fires
            // exactly every 1000 ms.
            if (timer->isActive() && timer->interval() < 1000)
                found << QStringLiteral("%1 every %2 ms")
                             .arg(QLatin1String(timer->parent()->metaObject()->className()))
                             .arg(timer->interval());
        }
    }
    return found;
}

// A controller wired as the facade wires it, recording display 0 into a temporary folder.
struct Rig
{
    // Members are built in the order they are declared, not in the order of this list. The factory
    // lambda uses captures and the desktop fake points at desktopCalls, so both must stay declared
    // before audio and system.
    explicit Rig(bool zoomTrackerReady = true)
        : audio(nullptr, [this](AudioCapture::CaptureType type, QObject* parent) { return captures.make(type, parent); })
        , system(std::make_unique<FakeDesktop>(&desktopCalls), nullptr)
        , history(dir.filePath(QStringLiteral("history")), nullptr)
    {
        captures.systemFormat = AudioFormat {};
        captures.microphoneFormat = AudioFormat {};
        // The system capture is made before the microphone's. systemCapture() and
        // microphoneCapture() tell the two apart by their place in the factory's list, so swapping
        // these calls would swap what the tests look at.
        audio.initAudioCapture();
        audio.initMicrophoneCapture();
        audio.setAudioOutputDeviceListModel(&outputs);
        audio.setMicrophoneListModel(&microphones);
        // Left out when a test wants a zoom tracker that is set on the controller but cannot
        // deliver pointer positions; a start is then refused with its own text.
        if (zoomTrackerReady)
            zoom.initialize();
        controller.setLayerManager(&layers);
        controller.setAudioManager(&audio);
        controller.setZoomEventTracker(&zoom);
        controller.setSystemController(&system);
        controller.setHistoryListModel(&history);
        // The figure is read from freeBytes on each query, so a test can change the free space in
        // the middle of a recording.
        controller.setFreeSpaceQuery([this](const QString&) { return freeBytes; });
        controller.setRecordOutputDir(output());
        controller.setRecordFps(30);
        // A direct connection runs onFrameReceived in whichever thread emits the frame, without a
        // detour through the main event loop. Code added to that path must not count on being in
        // the main thread.
        QObject::connect(&layers, &LayerManager::frameReceived, &controller, &RC::onFrameReceived,
                         Qt::DirectConnection);
        QObject::connect(&audio, &AudioManager::audioCaptured, &controller, &RC::onAudioCaptured);
        QObject::connect(&audio, &AudioManager::microphoneCaptured, &controller, &RC::onMicrophoneCaptured);
    }
    ~Rig()
    {
        // The captures end before the controller they hand frames to.
        layers.clearAllLayers();
        // Objects handed to deleteLater would otherwise wait for an event loop to run again, which
        // may be after this rig is gone. Sending the events here deletes them while the members
        // they may refer to still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString output() const { return dir.filePath(QStringLiteral("recordings")); }
    bool addScreen() { return layers.addScreenLayer(0, QString()); }
    // Gives the first capture found below the layer manager, or null before a screen layer was
    // added. The tests keep the pointer to check that later recordings go on with the same object.
    ScreenCapture* screenCapture() const { return layers.findChild<ScreenCapture*>(); }
    // Without callbacks the controller's own defaults for them apply. The tests that leave fps at
    // -1 rely on the rate of 30 set in the constructor.
    bool start(JsCallbacks* callbacks = nullptr, RC::RecordQuality quality = RC::RecordQuality_High, int fps = -1)
    {
        return callbacks ? controller.startRecord(quality, fps, callbacks->onSuccess(), callbacks->onFailure())
                         : controller.startRecord(quality, fps);
    }
    // Project files and session folders below the recording folder.
    QStringList leftovers() const
    {
        // A folder that does not exist lists as empty, so a start that failed before making
        // anything also counts as leaving nothing behind.
        QStringList found = QDir(output()).entryList({QStringLiteral("*.korvanta")}, QDir::Files);
        found += QDir(output() + QStringLiteral("/assets")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        return found;
    }
    FakeAudioCapture* systemCapture() const { return captures.created.value(0); }
    FakeAudioCapture* microphoneCapture() const { return captures.created.value(1); }

    // Declared first and therefore destroyed last: the folder is removed after everything that
    // could still hold files open in it.
    QTemporaryDir dir;
    FakeCaptureFactory captures;
    FakeDeviceList outputs;
    FakeDeviceList microphones;
    QStringList desktopCalls;
    LayerManager layers;
    AudioManager audio;
    ZoomEventTracker zoom;
    SystemController system;
    HistoryListModel history;
    // Declared after the objects it is given pointers to, so it is destroyed before them and its
    // destructor can still reach them.
    RecordController controller;
    // 50 GiB, about a hundred times the 500 MiB limit, so the disk guard stays quiet unless a test
    // lowers the figure.
    qint64 freeBytes = qint64(50) * 1024 * 1024 * 1024;
};

// A file that is missing or holds no valid JSON gives an empty object instead of an error. Lookups
// in it then return empty values, and the checks on those values are what report the problem.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

TEST(RecordController, SizeRules)
{
    struct Case {
        QSize logical;
        double ratio;
        QRect region;
        QSize encode;
        QSize canvas;
    };
    // The picture is the logical size times the ratio, scaled down to a height of 2160 if it is
    // taller: 2880x1800 at 2 is 5760x3600, and 5760 * 2160 / 3600 gives 3456x2160. All expected
    // sides are even, so 1728x1117 at 2 ends at 3342 and 1366x769 at 1.25 at 1708x960. With a
    // region the canvas takes the region's size and the encoded size stays: QRect includes both
    // corner points, so 100 to 899 is 800 wide.
    const Case cases[] = {
        {{1512, 982}, 2, {}, {3024, 1964}, {3024, 1964}},
        {{2880, 1800}, 2, {}, {3456, 2160}, {3456, 2160}},
        {{1728, 1117}, 2, {}, {3342, 2160}, {3342, 2160}},
        {{1512, 982}, 2, QRect(QPoint(100, 100), QPoint(899, 599)), {3024, 1964}, {800, 500}},
        {{1920, 1080}, 1, {}, {1920, 1080}, {1920, 1080}},
        {{1366, 769}, 1.25, {}, {1708, 960}, {1708, 960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3").arg(c.logical.width()).arg(c.logical.height()).arg(c.ratio).toStdString());
        const QSize encode = RecordingCanvasSize::encodeSize(c.logical, c.ratio);
        EXPECT_EQ(encode, c.encode);
        EXPECT_EQ(RecordingCanvasSize::canvasSize(encode, c.region), c.canvas);
    }
}

TEST(RecordController, SettersClampAndSignalOnlyChanges)
{
    RecordController controller;
    QSignalSpy fps(&controller, &RC::recordFpsChanged);
    controller.setRecordFps(0);
    EXPECT_EQ(controller.recordFps(), 1);
    controller.setRecordFps(500);
    EXPECT_EQ(controller.recordFps(), 120);
    // Setting the rate it already has must not signal. The two signals counted below come from the
    // clamped changes to 1 and to 120.
    controller.setRecordFps(120);
    EXPECT_EQ(fps.count(), 2);
    // Nothing has set a folder or recorded anything on this controller, so these are the values a
    // fresh one starts with.
    EXPECT_EQ(controller.recordOutputDir(), RecordController::defaultRecordOutputDir());
    EXPECT_TRUE(controller.recordOutputDir().endsWith(QStringLiteral("/Korvanta")));
    EXPECT_EQ(controller.outputSize(), QSize(1920, 1080));
}

// Start, a refused second start (also while paused), pause, resume, stop while paused.
TEST(RecordController, RecordsPausesResumesAndStops)
{
    Rig r;
    ASSERT_TRUE(r.addScreen());
    r.controller.setHideTaskbarOnRecord(true);
    r.controller.setHideDesktopIconsOnRecord(true);
    QSignalSpy status(&r.controller, &RC::recordStatusChanged);
    // Created before the start because the warning about the frame rate of 0 is logged during it.
    CapturedMessages messages;

    JsCallbacks started;
    QElapsedTimer wall;
    // Started before the recording and read after the stop, so the wall time covers the whole
    // recording including its pauses.
    wall.start();
    // A rate of 0 is not an error for the caller: it is warned about, the start succeeds, and the
    // project file later shows the 30 that was set on the controller.
    ASSERT_TRUE(r.start(&started, RC::RecordQuality_High, 0));
    EXPECT_EQ(started.successes(), 1);
    EXPECT_EQ(r.controller.recordStatus(), RC::RecordStatus_Recording);
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("[Record] 无效帧率: 0")), 1);
    EXPECT_EQ(r.desktopCalls, (QStringList {QStringLiteral("taskbar autohide 1"), QStringLiteral("icons shown 0")}));
    RecordSession* session = r.controller.session();
    ASSERT_TRUE(session);
    EXPECT_TRUE(r.systemCapture()->isCapturing());
    EXPECT_TRUE(r.microphoneCapture()->isCapturing());

    // The first pass tries a second start while recording. The second pass records for 800 ms,
    // pauses, and tries again. Each refusal must leave the session object and the status as they
    // were.
    for (const RC::RecordStatus expected : {RC::RecordStatus_Recording, RC::RecordStatus_Paused}) {
        if (expected == RC::RecordStatus_Paused) {
            QTest::qWait(800);
            r.controller.pauseRecord();
        }
        JsCallbacks again;
        EXPECT_FALSE(r.start(&again));
        EXPECT_EQ(again.failures(), QStringList {QStringLiteral("录制已在进行中")});
        EXPECT_EQ(again.successes(), 0);
        EXPECT_EQ(r.controller.session(), session);
        EXPECT_EQ(r.controller.recordStatus(), expected);
    }
    // Taken while paused; the same value after another 600 ms shows that the clock stands still
    // and does not just run on unseen.
    const qint64 frozen = r.controller.recordDuration();
    QTest::qWait(600);
    EXPECT_EQ(r.controller.recordDuration(), frozen);
    r.controller.pauseRecord();
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("[Record] 非录制状态，无法暂停")), 1);

    r.controller.resumeRecord();
    EXPECT_EQ(r.controller.recordStatus(), RC::RecordStatus_Recording);
    // A file that fails while recording is reported; the rest of the recording goes on.
    QSignalSpy encoderErrors(&r.controller, &RC::encoderError);
    // The session's signal is emitted directly, so no file really fails. The test covers how the
    // controller passes the error on and that its status stays at recording.
    emit session->encoderError(QStringLiteral("/rec/system_audio.m4a"), QStringLiteral("写入失败"));
    ASSERT_EQ(encoderErrors.count(), 1);
    EXPECT_EQ(encoderErrors.at(0).at(0).toString(), QStringLiteral("/rec/system_audio.m4a"));
    EXPECT_EQ(r.controller.recordStatus(), RC::RecordStatus_Recording);
    r.controller.resumeRecord();
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("[Record] 非暂停状态，无法恢复")), 1);
    QTest::qWait(800);
    // The stop below thus begins from the paused state, without a resume in between.
    r.controller.pauseRecord();

    JsCallbacks stopped;
    r.controller.stopRecord(stopped.onSuccess(), stopped.onFailure());
    // Read only after stopRecord has returned. The callbacks have already run by then, which is
    // why the next line can check them without waiting.
    const qint64 wallMs = wall.elapsed();
    ASSERT_EQ(stopped.successes(), 1) << stopped.failures().join(QLatin1Char(' ')).toStdString();
    const QVariantList result = stopped.successArguments().value(0);
    ASSERT_EQ(result.size(), 2);
    const QString project = result.at(0).toString();
    const qint64 durationMs = result.at(1).toLongLong();
    EXPECT_TRUE(QFileInfo(project).isFile());
    EXPECT_EQ(QFileInfo(project).absolutePath(), QFileInfo(r.output()).absoluteFilePath());
    // Both pauses are left out of the recording's clock.
    EXPECT_GT(durationMs, 1000);
    EXPECT_LT(durationMs, wallMs - 500);
    EXPECT_EQ(r.controller.lastMetadataPath(), project);
    EXPECT_EQ(r.controller.recordStatus(), RC::RecordStatus_Idle);
    EXPECT_FALSE(r.controller.session());
    EXPECT_EQ(r.controller.recordDuration(), 0);
    EXPECT_FALSE(r.systemCapture()->isCapturing());
    EXPECT_FALSE(r.microphoneCapture()->isCapturing());
    // The first two entries are from the start and are skipped. The other two restore what the
    // fake reported before hiding: auto-hide off and icons shown.
    EXPECT_EQ(r.desktopCalls.mid(2), (QStringList {QStringLiteral("taskbar autohide 0"), QStringLiteral("icons shown 1")}));

    const QJsonObject json = readJson(project);
    EXPECT_EQ(json.value(QStringLiteral("frameRate")).toInt(), 30);
    const QString video = json.value(QStringLiteral("layerVideoPaths")).toObject().begin().value().toString();
    EXPECT_TRUE(QFileInfo(video).size() > 0);
    EXPECT_TRUE(QFileInfo(json.value(QStringLiteral("thumbnailPath")).toString()).isFile());
    ASSERT_EQ(r.history.count(), 1);
    EXPECT_EQ(r.history.get(0).value(QStringLiteral("filePath")).toString(), project);
    // Idle, Recording, Paused, Recording, Paused, Idle.
    EXPECT_EQ(status.count(), 5);

    // Stopping while idle goes to the failure callback and emits no status change.
    status.clear();
    JsCallbacks idle;
    r.controller.stopRecord(idle.onSuccess(), idle.onFailure());
    EXPECT_EQ(idle.failures(), QStringList {QStringLiteral("当前未在录制状态")});
    EXPECT_EQ(status.count(), 0);
}

// A screen-cast stream that draws the cursor into the picture when the recording starts marks
// the project, so that the editor draws no second one; a window system's cursor does not.
TEST(RecordController, TheProjectSaysWhenItsPictureShowsTheCursor)
{
    struct Case
    {
        StreamCursor::Source source;
        bool marked;
    };
    for (const Case& c : {Case{StreamCursor::Source::WindowSystem, false}, Case{StreamCursor::Source::InPicture, true}}) {
        Rig r;
        ASSERT_TRUE(r.addScreen());
        // The source is shared by the whole process and not part of the rig. It is set just before
        // the start, since that is the moment the recording looks at it.
        StreamCursor::setSource(c.source);
        JsCallbacks started;
        const bool didStart = r.start(&started);
        // Reset before the result of the start is asserted: a failed ASSERT leaves the test at
        // once and would otherwise pass the changed source on to the tests that follow.
        StreamCursor::reset();
        ASSERT_TRUE(didStart);
        QTest::qWait(300);
        JsCallbacks stopped;
        r.controller.stopRecord(stopped.onSuccess(), stopped.onFailure());
        ASSERT_EQ(stopped.successes(), 1) << stopped.failures().join(QLatin1Char(' ')).toStdString();
        const QJsonObject json = readJson(stopped.successArguments().value(0).value(0).toString());
        // For a window system's cursor the key must be absent altogether, not merely false. The
        // second check adds that a key that is present holds true.
        EXPECT_EQ(json.contains(QStringLiteral("cursorInPicture")), c.marked);
        EXPECT_EQ(json.value(QStringLiteral("cursorInPicture")).toBool(), c.marked);
    }
}

// The stop ends the screen capture: no frame reaches the controller after it, and the capture's
// shared memory is given back; nor is the pointer sampled any more. The layer stays, and the
// next start takes its capture up again and records.
TEST(RecordController, StopEndsTheScreenCaptureAndTheNextStartTakesItUp)
{
    Rig r;
    // Both baselines are taken before the screen layer exists, so that segments made for its
    // capture count as new in the comparisons after the stop.
    const int attachedBefore = SharedMemorySegments::attached();
    const QSet<int> madeBefore = SharedMemorySegments::made();
    ASSERT_TRUE(r.addScreen());
    ScreenCapture* capture = r.screenCapture();
    ASSERT_TRUE(capture);
    // Atomic because the direct connection below runs the lambda in the thread that emits the
    // frame, while the test reads the count from its own.
    std::atomic<int> frames {0};
    QObject::connect(&r.layers, &LayerManager::frameReceived, &r.controller, [&frames] { ++frames; },
                     Qt::DirectConnection);
    // The second round is the real subject: it starts with a capture that the first round's stop
    // has ended, and must find the same object running again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "recording " << round + 1);
        JsCallbacks started;
        ASSERT_TRUE(r.start(&started));
        EXPECT_EQ(r.screenCapture(), capture);
        EXPECT_TRUE(capture->isCapturing());
        const int framesBefore = frames;
        QTest::qWait(1500);
        // At 30 frames a second 1500 ms bring about 45 frames; asking for more than 10 leaves room
        // for a slow machine.
        EXPECT_GT(frames.load(), framesBefore + 10);
        // Seeing the pointer's 8 ms timer here gives the later check its meaning: the list that is
        // empty after the stop is known to catch this timer while it runs.
        EXPECT_TRUE(shortTimers({&r.controller, &r.zoom, &r.layers, &r.audio})
                        .contains(QStringLiteral("MouseTrack::MouseTracker every 8 ms")));
        EXPECT_GT(SharedMemorySegments::attached(), attachedBefore);

        // Made anew in each round, so that the message about returned memory is counted for this
        // stop alone.
        CapturedMessages messages;
        JsCallbacks stopped;
        r.controller.stopRecord(stopped.onSuccess(), stopped.onFailure());
        ASSERT_EQ(stopped.successes(), 1) << stopped.failures().join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(capture->isCapturing());
        ASSERT_EQ(r.layers.layerListModel()->layerCount(), 1);
        EXPECT_EQ(r.layers.layerListModel()->layerInfoAt(0)->layerType(), LayerType_Screen);
        // No frame comes after the stop.
        const int atStop = frames;
        QTest::qWait(500);
        EXPECT_EQ(frames.load(), atStop);
        EXPECT_EQ(shortTimers({&r.controller, &r.zoom, &r.layers, &r.audio}), QStringList());
        EXPECT_EQ(SharedMemorySegments::attached(), attachedBefore);
        // The segments are detached here as soon as the stop returns, but the server may drop them
        // a little later. This check therefore polls for up to five seconds where the one above
        // does not wait.
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return SharedMemorySegments::madeSince(madeBefore) == 0; }, 5000))
            << SharedMemorySegments::madeSince(madeBefore) << " segments left on the server";
        // What the recording's threads freed went back to the system once the stop was done.
        EXPECT_EQ(messages.count(QtInfoMsg, QStringLiteral("[Record] 已归还空闲内存")), 1);

        const QString project = stopped.successArguments().value(0).value(0).toString();
        const QString video =
            readJson(project).value(QStringLiteral("layerVideoPaths")).toObject().begin().value().toString();
        const MediaProbe probe = MediaProbe::probe(video, true);
        const MediaProbe::Stream* stream = probe.firstOfType(QStringLiteral("video"));
        ASSERT_TRUE(stream) << video.toStdString();
        // Frames reaching the controller is not enough; the file of each round has to hold them
        // too. More than 20 of the roughly 45 expected must be in it.
        EXPECT_GT(stream->frameCount, 20);
    }

    // A start that fails leaves the capture as it found it: stopped.
    QFile blocker(r.dir.filePath(QStringLiteral("file")));
    // A plain file takes the place of a folder in the path set next, so "file/recordings" cannot
    // be created and the session fails to initialise.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    r.controller.setRecordOutputDir(r.dir.filePath(QStringLiteral("file/recordings")));
    JsCallbacks failed;
    EXPECT_FALSE(r.start(&failed));
    EXPECT_EQ(failed.failures(), QStringList {QStringLiteral("录制会话初始化失败")});
    EXPECT_FALSE(capture->isCapturing());
}

// Each refused or failed start: its text, the status unchanged, nothing left on disk and no
// capture left running.
TEST(RecordController, FailedStartsReportAndCleanUp)
{
    struct Case {
        const char* name;
        std::function<void(Rig&)> arrange;
        QString failure;
        // Last in the struct and with a default, so that a row states it only when the tracker is
        // to stay uninitialised.
        bool zoomTrackerReady = true;
    };
    const Case cases[] = {
        {"no layer manager", [](Rig& r) { r.controller.setLayerManager(nullptr); }, QStringLiteral("LayerManager 未设置")},
        {"no layer", [](Rig&) {}, QStringLiteral("没有可录制的图层")},
        {"folder cannot be made",
         [](Rig& r) {
             // Opening for writing creates the file. It stays on disk when this local object
             // closes it on return, and that is all the case needs.
             QFile blocker(r.dir.filePath(QStringLiteral("file")));
             blocker.open(QIODevice::WriteOnly);
             r.controller.setRecordOutputDir(r.dir.filePath(QStringLiteral("file/recordings")));
             r.addScreen();
         },
         QStringLiteral("录制会话初始化失败")},
        {"only a background layer",
         [](Rig& r) { r.layers.addImageLayer(2, QString(), QString(), QStringLiteral("#000000"), QString()); },
         QStringLiteral("录制会话启动失败")},
        {"no zoom tracker",
         [](Rig& r) {
             r.controller.setZoomEventTracker(nullptr);
             r.addScreen();
         },
         QStringLiteral("鼠标追踪器未初始化，已取消开始录制")},
        {"no pointer tracker", [](Rig& r) { r.addScreen(); }, QStringLiteral("无法获取鼠标坐标，已取消开始录制"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own rig, so what one arrangement breaks cannot carry over to the
        // next.
        Rig r(c.zoomTrackerReady);
        c.arrange(r);
        // Watched from after the arrangement on, so that a signal counted here can come only from
        // the refused start.
        QSignalSpy status(&r.controller, &RC::recordStatusChanged);
        JsCallbacks callbacks;
        EXPECT_FALSE(r.start(&callbacks));
        EXPECT_EQ(callbacks.failures(), QStringList {c.failure});
        EXPECT_EQ(callbacks.successes(), 0);
        EXPECT_EQ(status.count(), 0);
        EXPECT_EQ(r.controller.recordStatus(), RC::RecordStatus_Idle);
        EXPECT_FALSE(r.controller.session());
        EXPECT_TRUE(r.leftovers().isEmpty()) << r.leftovers().join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(r.systemCapture()->isCapturing());
        EXPECT_FALSE(r.microphoneCapture()->isCapturing());
        EXPECT_EQ(r.history.count(), 0);
    }
}

TEST(RecordController, DiskGuardStopsBelow500MB)
{
    Rig r;
    ASSERT_TRUE(r.addScreen());
    ASSERT_TRUE(r.start());
    QSignalSpy stopped(&r.controller, &RC::recordStoppedDueToDiskSpace);
    CapturedMessages messages;

    // A negative figure means that the free space could not be found out. That gives a warning and
    // must not end the recording.
    r.freeBytes = -1;
    // The check is called directly so that the test decides when the changed figure is looked at.
    r.controller.checkDiskSpaceAndStopIfNeeded();
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("[Record] 无法获取磁盘空间:")), 1);
    // 500 * 1024 * 1024 is 524288000 bytes. Exactly at the limit the recording goes on; the stop
    // needs a figure below it.
    r.freeBytes = qint64(500) * 1024 * 1024;
    ASSERT_EQ(r.freeBytes, 524288000);
    r.controller.checkDiskSpaceAndStopIfNeeded();
    EXPECT_EQ(r.controller.recordStatus(), RC::RecordStatus_Recording);
    EXPECT_EQ(stopped.count(), 0);

    r.freeBytes = 524288000 - 1;
    QTest::qWait(300);
    r.controller.checkDiskSpaceAndStopIfNeeded();
    EXPECT_EQ(r.controller.recordStatus(), RC::RecordStatus_Idle);
    EXPECT_FALSE(r.screenCapture()->isCapturing());
    ASSERT_EQ(stopped.count(), 1);
    // One byte under the limit, 524287999 bytes, is rounded down to whole megabytes, so the signal
    // and the warning say 499 and not 500.
    EXPECT_EQ(stopped.at(0).at(0).toLongLong(), 499);
    const QString project = stopped.at(0).at(1).toString();
    EXPECT_EQ(project, r.controller.lastMetadataPath());
    EXPECT_TRUE(QFileInfo(project).isFile());
    ASSERT_EQ(r.history.count(), 1);
    EXPECT_EQ(r.history.get(0).value(QStringLiteral("filePath")).toString(), project);
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("[Record] 磁盘不足 剩余: 499 MB 阈值: 500 MB")), 1);

    // Only a running recording is guarded.
    r.controller.checkDiskSpaceAndStopIfNeeded();
    // The free space is still under the limit, yet the second check signals nothing because the
    // recording has already ended.
    EXPECT_EQ(stopped.count(), 1);
}

// A project file that cannot be written fails the stop; the media stays, the history does not
// list it.
TEST(RecordController, UnsavedProjectFailsTheStop)
{
    Rig r;
    ASSERT_TRUE(r.addScreen());
    ASSERT_TRUE(r.start());
    QTest::qWait(500);
    // Both paths are read now because the controller lets go of the session when it stops.
    const QString project = r.controller.session()->metadata()->metadataFilePath();
    const QString assets = r.controller.session()->assetsDir();
    // A folder where the project file goes cannot be replaced by it.
    ASSERT_TRUE(QDir().mkpath(project));

    JsCallbacks stopped;
    r.controller.stopRecord(stopped.onSuccess(), stopped.onFailure());
    EXPECT_EQ(stopped.successes(), 0);
    EXPECT_EQ(stopped.failures(), QStringList {QStringLiteral("录制工程文件保存失败")});
    EXPECT_EQ(r.controller.recordStatus(), RC::RecordStatus_Idle);
    // The path stays empty after the failure, so nobody is pointed to a project file that was not
    // written.
    EXPECT_TRUE(r.controller.lastMetadataPath().isEmpty());
    EXPECT_EQ(r.history.count(), 0);
    // The encoded video must still be in the session's folder: a project that cannot be saved does
    // not throw the material away.
    EXPECT_FALSE(QDir(assets).entryList({QStringLiteral("*.mp4")}, QDir::Files).isEmpty());
}

// Restart and delete throw the recording away: its project file along with its assets.
TEST(RecordController, RestartAndDeleteDiscardTheRecording)
{
    Rig r;
    ASSERT_TRUE(r.addScreen());
    ASSERT_TRUE(r.start(nullptr, RC::RecordQuality_Low));
    QTest::qWait(300);
    // Copied before the restart, which replaces the session. The id is used below to tell the
    // first recording's files from the second's.
    const QString firstId = r.controller.session()->sessionId();
    ScreenCapture* capture = r.screenCapture();

    // Created after the first start, so the quality message counted below belongs to the restart.
    // It reads Best although the first recording was started with Low: the restart does not take
    // over the earlier quality.
    CapturedMessages messages;
    // The spy would notice even a short stop during the restart, which checking isCapturing()
    // afterwards could not show.
    QSignalSpy captureStopped(capture, &ScreenCapture::captureStopped);
    r.controller.restartRecord();
    EXPECT_EQ(r.controller.recordStatus(), RC::RecordStatus_Recording);
    // The new recording goes on with the capture running.
    EXPECT_EQ(r.screenCapture(), capture);
    EXPECT_TRUE(capture->isCapturing());
    EXPECT_EQ(captureStopped.count(), 0);
    ASSERT_TRUE(r.controller.session());
    EXPECT_NE(r.controller.session()->sessionId(), firstId);
    EXPECT_EQ(messages.count(QtDebugMsg, QStringLiteral("[Record] 质量: RecordQuality_Best")), 1);
    // Only names with the first id are looked for, since the new recording has files of its own in
    // the same folder by now.
    EXPECT_EQ(r.leftovers().filter(firstId), QStringList());
    EXPECT_EQ(r.history.count(), 0);

    QTest::qWait(300);
    QSignalSpy duration(&r.controller, &RC::recordDurationChanged);
    r.controller.deleteRecord();
    EXPECT_EQ(r.controller.recordStatus(), RC::RecordStatus_Idle);
    EXPECT_TRUE(r.leftovers().isEmpty()) << r.leftovers().join(QLatin1Char(' ')).toStdString();
    // Deleting also removes the layers, unlike a stop, which keeps them. That is why the restart
    // further down finds nothing to record.
    EXPECT_EQ(r.layers.layerListModel()->layerCount(), 0);
    EXPECT_EQ(r.history.count(), 0);
    EXPECT_GE(duration.count(), 1);

    // A restart without layers changes nothing.
    r.controller.restartRecord();
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("[Record] 无图层配置，无法重新录制")), 1);
    EXPECT_EQ(r.controller.recordStatus(), RC::RecordStatus_Idle);
}

// The system-sound encoder starts once the capture knows its format, or after 500 ms with
// whatever format it reports, and not at all once the recording has stopped.
TEST(RecordController, SystemSoundEncoderWaitsForTheInputFormat)
{
    const QString fallback = QStringLiteral("[Record] 系统音频输入格式 500ms 内未就绪");
    // Soon reports the format after 100 ms, Never leaves the 500 ms to run out, and AfterStop ends
    // the recording before either has happened.
    enum class When { Soon, Never, AfterStop };
    for (const When when : {When::Soon, When::Never, When::AfterStop}) {
        SCOPED_TRACE(int(when));
        Rig r;
        ASSERT_TRUE(r.addScreen());
        CapturedMessages messages;
        ASSERT_TRUE(r.start());
        // This belongs to the session, so it is read only while the recording runs. After the stop
        // the test goes by the saved project file instead.
        RecordMetadata* project = r.controller.session()->metadata();
        if (when == When::Soon) {
            QTest::qWait(100);
            // Set before the signal is emitted, so that whoever asks the capture in response
            // already finds the format established.
            r.systemCapture()->established = true;
            emit r.systemCapture()->inputFormatEstablished();
            // The path is there as soon as the signal returns, without waiting for the event loop.
            EXPECT_FALSE(project->audioPath().isEmpty());
        }
        if (when == When::Never) {
            // A refused second start leaves the waiting encoder start alone.
            QTest::qWait(100);
            EXPECT_FALSE(r.start());
        }
        if (when == When::AfterStop)
            r.controller.stopRecord();
        // Long enough to pass the 500 ms mark in all three cases, so a fallback that was not
        // cancelled would show itself by its warning.
        QTest::qWait(800);
        EXPECT_EQ(messages.count(QtWarningMsg, fallback), when == When::Never ? 1 : 0);
        if (when != When::AfterStop) {
            EXPECT_FALSE(project->audioPath().isEmpty());
            r.controller.stopRecord();
        }
        // The saved project must name a sound file in the first two cases and none in the last,
        // where the encoder was not started.
        const QString saved = r.controller.lastMetadataPath();
        EXPECT_EQ(readJson(saved).value(QStringLiteral("audioPath")).toString().isEmpty(), when == When::AfterStop);
    }
}

// The countdown attaches the sound ahead of the start: the start takes the running captures
// over, and nothing made before the recording's clock started gets into its file.
TEST(RecordController, SoundAttachedAheadIsTakenOverAndKeptOutUntilTheStart)
{
    Rig r;
    ASSERT_TRUE(r.addScreen());
    ASSERT_TRUE(r.controller.prepareSound());
    EXPECT_TRUE(r.systemCapture()->isCapturing());
    EXPECT_TRUE(r.microphoneCapture()->isCapturing());
    r.controller.releasePreparedSound();
    EXPECT_FALSE(r.systemCapture()->isCapturing()) << "a cancelled countdown lets it go";
    EXPECT_FALSE(r.microphoneCapture()->isCapturing());

    ASSERT_TRUE(r.controller.prepareSound());
    ASSERT_TRUE(r.controller.prepareSound()) << "once is enough";
    r.systemCapture()->established = true;
    emit r.systemCapture()->inputFormatEstablished();
    const AudioFormat format;
    const qint64 beforeStart = QDateTime::currentMSecsSinceEpoch();
    // 9600 frames are 200 ms at 48 kHz. This tone is at 440 Hz and the recording's own is at 1000
    // Hz, so the two can be told apart in the finished file.
    AudioData early = SyntheticSound::toneBlock(format, 0, 9600, 440, 0.5);
    // The block is stamped with a time before the start. It is delivered once before the start and
    // once after it with the same stamp, so arriving late must not be enough to get it in.
    early.timestampMs = beforeStart;
    r.systemCapture()->deliver(early);
    QTest::qWait(50);
    ASSERT_TRUE(r.start());
    // The first start and the stop come from the countdown that was released, the second start
    // from the one after it. Had the recording started the capture again, a fourth entry would
    // follow.
    const QStringList started = {QStringLiteral("start:"), QStringLiteral("stop"), QStringLiteral("start:")};
    EXPECT_EQ(r.systemCapture()->calls, started) << "taken over, not started again";
    EXPECT_EQ(r.microphoneCapture()->calls, started);
    EXPECT_FALSE(r.controller.prepareSound()) << "not while recording";
    // Made before the start, handed over after it: not the recording's.
    r.systemCapture()->deliver(early);
    QElapsedTimer wall;
    wall.start();
    qint64 frames = 0;
    while (wall.elapsed() < 1000) {
        // Sound is handed over at the pace of real time, 48 frames for each millisecond passed,
        // less what was already sent. With 15 ms gone and nothing sent, 720 frames are owed; up to
        // 480, or 10 ms, the loop waits for more.
        const qint64 owed = wall.elapsed() * 48 - frames;
        if (owed > 480) {
            // Each block begins at the count of frames sent so far, so the tone runs on without a
            // jump where two blocks meet.
            AudioData block = SyntheticSound::toneBlock(format, frames, int(owed), 1000, 0.5);
            block.timestampMs = QDateTime::currentMSecsSinceEpoch();
            r.systemCapture()->deliver(block);
            frames += owed;
        }
        QTest::qWait(5);
    }
    r.controller.stopRecord();
    const QString path = readJson(r.controller.lastMetadataPath()).value(QStringLiteral("audioPath")).toString();
    int channels = 0;
    const QList<float> samples = MediaProbe::decodeAudio(path, &channels);
    const std::vector<double> mono = ToneAnalysis::monoSamples(samples, channels);
    // About a second of sound was delivered. At least half of it, over 24000 samples at 48 kHz,
    // must be in the file before the amplitudes say anything.
    ASSERT_GT(mono.size(), 24000u) << path.toStdString();
    // The tone went in with an amplitude of 0.5; 0.3 allows for losses in encoding and at the
    // edges. The early tone was just as loud, so less than 0.05 at 440 Hz shows that it was kept
    // out.
    EXPECT_GT(ToneAnalysis::windowedAmplitudeAt(mono, 1000, 48000), 0.3);
    EXPECT_LT(ToneAnalysis::windowedAmplitudeAt(mono, 440, 48000, 0.99), 0.05);
}
