// The recording facade on the test X server and PulseAudio: its own rules (the idle gate,
// the output folder, the duration text, the tear-down) around the managers it owns.
#include "CapturedMessages.h"
#include "JsCallbacks.h"
#include "MediaProbe.h"
#include "recording/KorvantaEngine.h"
#include "recording/RecordController.h"
#include "capture/ScreenCapture.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// No event loop runs between the steps of a test, and processEvents alone may leave the
// DeferredDelete events of deleteLater waiting, so they are sent by type first. What the
// destructors post is handled after that.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

TEST(KorvantaEngine, OutputFolderIsNormalised)
{
    // Spaces around the input go, the file scheme matches in either case, percent escapes are
    // decoded, and a host turns into a leading //server. A relative path stays relative, and blank
    // input gives an empty string.
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {QStringLiteral("  /data/rec  "), QStringLiteral("/data/rec")},
        {QStringLiteral("file:///data/my%20rec"), QStringLiteral("/data/my rec")},
        {QStringLiteral("FILE:///data/rec"), QStringLiteral("/data/rec")},
        {QStringLiteral("file://server/share/rec"), QStringLiteral("//server/share/rec")},
        {QStringLiteral("relative/rec"), QStringLiteral("relative/rec")},
        {QStringLiteral("   "), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(KorvantaEngine::normalizedRecordOutputDir(c.input), c.expected);
    }
}

TEST(KorvantaEngine, LayerEditsWaitForIdleAndDurationIsShownAsText)
{
    QTemporaryDir output;
    KorvantaEngine engine;
    ASSERT_TRUE(engine.isInitialized());
    engine.historyListModel()->setStoragePath(output.filePath(QStringLiteral("history")));
    EXPECT_EQ(engine.recordDurationString(), QStringLiteral("00:00:00"));
    QSignalSpy folder(&engine, &KorvantaEngine::recordOutputDirChanged);
    engine.setRecordOutputDir(output.path());
    // The same folder with a space in front normalises to the current value, so no second signal
    // comes.
    engine.setRecordOutputDir(QStringLiteral(" ") + output.path());
    EXPECT_EQ(folder.count(), 1);
    // A blank folder records into the default one.
    engine.setRecordOutputDir(QStringLiteral("  "));
    EXPECT_EQ(engine.recordOutputDir(), RecordController::defaultRecordOutputDir());
    engine.setRecordOutputDir(output.path());
    EXPECT_EQ(folder.count(), 3);
    engine.setRecordFps(30);
    ASSERT_TRUE(engine.addScreenLayer(0, QString()));

    QSignalSpy duration(&engine, &KorvantaEngine::recordDurationChanged);
    QSignalSpy durationText(&engine, &KorvantaEngine::recordDurationStringChanged);
    ASSERT_TRUE(engine.startRecord());
    QTest::qWait(2500);
    // Whole seconds are shown, cut off and not rounded: 2.5 s reads as 00:00:02.
    EXPECT_EQ(engine.recordDurationString(), QStringLiteral("00:00:02"));
    EXPECT_GE(duration.count(), 15);
    // The duration itself ticks several times a second, while the text signals only when the shown
    // second changes.
    EXPECT_LE(durationText.count(), 3);

    CapturedMessages messages;
    // Each edit has to be refused in three ways: a false return, the failure callback, and a
    // warning in the log with the same text.
    const struct {
        const char* name;
        std::function<bool(JsCallbacks&)> edit;
        QString refusal;
    } edits[] = {
        {"screen", [&](JsCallbacks& c) { return engine.addScreenLayer(1, QString(), c.onSuccess(), c.onFailure()); },
         QStringLiteral("仅空闲时可添加屏幕源，当前正在录制")},
        {"region",
         [&](JsCallbacks& c) {
             return engine.addScreenRegionLayer(1, 0, 0, 100, 100, QString(), QString(), c.onSuccess(), c.onFailure());
         },
         QStringLiteral("仅空闲时可添加区域源，当前正在录制")},
        {"camera", [&](JsCallbacks& c) { return engine.addCameraLayer(QStringLiteral("cam"), QString(), c.onSuccess(), c.onFailure()); },
         QStringLiteral("仅空闲时可添加摄像头源，当前正在录制")},
        {"removal", [&](JsCallbacks& c) { return engine.removeAllScreenLayer(c.onSuccess(), c.onFailure()); },
         QStringLiteral("仅空闲时可移除屏幕源，当前正在录制")},
    };
    const int layersBefore = engine.layerListModel()->layerCount();
    // A paused recording is not idle either and refuses with the same text. The captured messages
    // live across both rounds, so each refusal is counted once in the first and twice in the
    // second.
    for (const bool paused : {false, true}) {
        if (paused)
            engine.pauseRecord();
        for (const auto& e : edits) {
            SCOPED_TRACE(e.name);
            JsCallbacks callbacks;
            EXPECT_FALSE(e.edit(callbacks));
            EXPECT_EQ(callbacks.failures(), QStringList {e.refusal});
            EXPECT_EQ(callbacks.successes(), 0);
            EXPECT_EQ(messages.count(QtWarningMsg, e.refusal), paused ? 2 : 1);
        }
    }
    EXPECT_EQ(engine.layerListModel()->layerCount(), layersBefore);

    // Back to idle, the text returns to zero and the removal that was refused above goes through.
    engine.stopRecord();
    EXPECT_EQ(engine.recordDurationString(), QStringLiteral("00:00:00"));
    JsCallbacks removed;
    EXPECT_TRUE(engine.removeAllScreenLayer(removed.onSuccess(), removed.onFailure()));
    EXPECT_EQ(removed.successes(), 1);
    flushDeferredDeletes();
}

// A stop ends the screen capture; a start after it records again without the layer being added
// again, its capture at the new recording's rate.
TEST(KorvantaEngine, AStartAfterAStopRecordsWithoutAddingTheLayerAgain)
{
    QTemporaryDir output;
    KorvantaEngine engine;
    ASSERT_TRUE(engine.isInitialized());
    engine.historyListModel()->setStoragePath(output.filePath(QStringLiteral("history")));
    engine.setRecordOutputDir(output.path());
    engine.setRecordFps(30);
    ASSERT_TRUE(engine.addScreenLayer(0, QString()));
    // Found among the engine's QObject children once the layer exists. The same pointer is used in
    // both rounds, so the capture object has to outlive a stop.
    ScreenCapture* capture = engine.findChild<ScreenCapture*>();
    ASSERT_TRUE(capture);
    // The second round differs from the rate that was set when the layer was added, so a capture
    // that kept its old rate would fail.
    for (const int fps : {30, 20}) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        engine.setRecordFps(fps);
        JsCallbacks started;
        ASSERT_TRUE(engine.startRecord(started.onSuccess(), started.onFailure()))
            << started.failures().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(capture->isCapturing());
        EXPECT_EQ(capture->captureFps(), fps);
        QTest::qWait(1500);
        JsCallbacks stopped;
        engine.stopRecord(stopped.onSuccess(), stopped.onFailure());
        // The result is checked straight after the call, so stopRecord has to report success
        // before it returns.
        ASSERT_EQ(stopped.successes(), 1) << stopped.failures().join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(capture->isCapturing());

        // The first argument of the success callback is the path of the project file, which holds
        // the frame rate and the video path of each layer.
        const QString project = stopped.successArguments().value(0).value(0).toString();
        const QJsonObject json = QJsonDocument::fromJson(TestEnvironment::readFile(project)).object();
        EXPECT_EQ(json.value(QStringLiteral("frameRate")).toInt(), fps);
        const QString video = json.value(QStringLiteral("layerVideoPaths")).toObject().begin().value().toString();
        const MediaProbe probe = MediaProbe::probe(video, true);
        const MediaProbe::Stream* stream = probe.firstOfType(QStringLiteral("video"));
        ASSERT_TRUE(stream) << video.toStdString();
        // 1.5 s at 20 fps are about 30 frames; more than half of that shows that capture ran in
        // this round.
        EXPECT_GT(stream->frameCount, 15);
    }
    flushDeferredDeletes();
}

// Destroyed mid-recording (the recorder quits), the engine still finishes the files.
TEST(KorvantaEngine, TearDownFinishesARunningRecording)
{
    QTemporaryDir output;
    {
        // The inner scope destroys the engine while it records, with no stopRecord before, so the
        // tear-down alone has to write the project and close the video.
        KorvantaEngine engine;
        engine.historyListModel()->setStoragePath(output.filePath(QStringLiteral("history")));
        engine.setRecordOutputDir(output.path());
        engine.setRecordFps(30);
        ASSERT_TRUE(engine.addScreenLayer(0, QString()));
        ASSERT_TRUE(engine.startRecord());
        QTest::qWait(1000);
    }
    flushDeferredDeletes();
    const QStringList projects = QDir(output.path()).entryList({QStringLiteral("*.korvanta")}, QDir::Files);
    ASSERT_EQ(projects.size(), 1);
    // The project file and the folder under assets share the session id as their name.
    const QString sessionId = QFileInfo(projects.first()).completeBaseName();
    const QFileInfoList videos =
        QDir(output.filePath(QStringLiteral("assets/") + sessionId)).entryInfoList({QStringLiteral("*.mp4")}, QDir::Files);
    ASSERT_EQ(videos.size(), 1);
    EXPECT_GT(videos.first().size(), 0);
}

// The recorder's QML reaches the engine as the singleton KorvantaEngine 1.0.
TEST(KorvantaEngine, QmlUsesTheSingleton)
{
    QTemporaryDir output;
    // Declared before the QML engine, so it is destroyed after it and outlives the QML that uses
    // it.
    KorvantaEngine engine;
    engine.historyListModel()->setStoragePath(output.filePath(QStringLiteral("history")));
    KorvantaEngine::registerQmlSingleton(&engine);
    QQmlEngine qml;
    QQmlComponent component(&qml);
    component.setData(R"(
        import QtQml
        import KorvantaEngine 1.0
        QtObject {
            property bool idle: KorvantaEngine.recordStatus === KorvantaEngine.RecordStatus_Idle
            property int fps: KorvantaEngine.recordFps
            property string failure
            Component.onCompleted: {
                KorvantaEngine.recordFps = 24
                KorvantaEngine.stopRecord(function() {}, function(message) { failure = message })
            }
        })",
                      QUrl());
    // create() runs Component.onCompleted before it returns, so its effects can be checked at
    // once.
    const std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_TRUE(object->property("idle").toBool());
    // The binding is evaluated again only if the engine signals the change made in onCompleted.
    EXPECT_EQ(object->property("fps").toInt(), 24);
    EXPECT_EQ(engine.recordFps(), 24);
    // Stopping while idle ends in the JavaScript failure function, which gets the message as its
    // argument.
    EXPECT_EQ(object->property("failure").toString(), QStringLiteral("当前未在录制状态"));
}
