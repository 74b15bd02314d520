/*
 * Runs one recording from start to stop and returns the project path, with the helper windows put
 * up first so that they are in place when recording begins. The windows are declared before the
 * engine, so on every return after its creation the engine is destroyed while they still exist.
 */
#include "EngineRecording.h"

#include "recording/KorvantaEngine.h"
#include "project/HistoryListModel.h"
#include "JsCallbacks.h"
#include "TestWindow.h"

#include <QDir>
#include <QTest>

namespace EngineRecording {

QString recordDisplay(const QString& outputDir, int ms, const QColor& windowColor,
                      const QRect& windowGeometry)
{
    std::unique_ptr<TestWindow> catcher = TestWindow::showClickCatcher();
    if (!catcher)
        return QString();
    std::unique_ptr<TestWindow> coloured;
    if (windowColor.isValid()) {
        TestWindow::Options options;
        options.color = windowColor;
        options.geometry = windowGeometry;
        options.overrideRedirect = true;
        coloured = std::make_unique<TestWindow>(options);
        if (!coloured->show())
            return QString();
    }
    KorvantaEngine engine;
    if (!engine.isInitialized())
        return QString();
    engine.historyListModel()->setStoragePath(QDir(outputDir).filePath(QStringLiteral("history")));
    engine.setRecordOutputDir(outputDir);
    engine.setRecordFps(30);
    JsCallbacks layer;
    if (!engine.addScreenLayer(0, QString(), layer.onSuccess(), layer.onFailure()))
        return QString();
    JsCallbacks started;
    if (!engine.startRecord(started.onSuccess(), started.onFailure()))
        return QString();
    // qWait keeps the event loop running during the recording, which a plain sleep would block.
    QTest::qWait(ms);
    JsCallbacks stopped;
    engine.stopRecord(stopped.onSuccess(), stopped.onFailure());
    // The count is read straight after the call, so the callback must have come by the time
    // stopRecord returns.
    if (stopped.successes() != 1)
        return QString();
    return stopped.successArguments().value(0).value(0).toString();
}

} // namespace EngineRecording
