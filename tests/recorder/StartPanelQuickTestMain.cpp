// Qt Quick Test main for the recorder's documents: the root-context objects the recorder sets,
// with a scripted native bridge, a recorder of usage events and the record service published
// as the recorder publishes it, and the recording facade as its QML singleton.
#include "ScriptedNativeEvent.h"

#include "CCursorWindowRect.h"
#include "InfoEventGeneral.h"
#include "LavfiCameraBackend.h"
#include "RecordServiceSourceImpl.h"
#include "RecorderQmlTypes.h"
#include "WindowsTestHost.h"
#include "TestTone.h"
#include "capture/CameraCapture.h"
#include "recording/KorvantaEngine.h"
#include "services/IInfoEvent.h"
#include "services/OkuSettings.h"
#include "Toou2D/Toou2D.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QQmlContext>
#include <QQmlEngine>
#include <QWindow>
#include <QtQuickTest/quicktest.h>

#include <memory>
#include <vector>

namespace {
// Sound clients for the application-sound menu: each tone is its own paplay process.
class TestTones : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE bool play(double frequencyHz)
    {
        auto tone = std::make_unique<TestTone>(frequencyHz, 60.0);
        if (!tone->play())
            return false;
        m_tones.push_back(std::move(tone));
        return true;
    }
    Q_INVOKABLE void stopAll() { m_tones.clear(); }

private:
    std::vector<std::unique_ptr<TestTone>> m_tones;
};

// The windows of this process as the window system has them, for windows the documents make
// without keeping them.
class TopLevelWindows : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE int visibleCount(const QString& title) const
    {
        int count = 0;
        for (const QWindow* window : QGuiApplication::topLevelWindows())
            count += window->isVisible() && window->title() == title;
        return count;
    }
    Q_INVOKABLE void close(const QString& title) const
    {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->title() == title)
                window->close();
        }
    }
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral(KORVANTA_QML_DIR));
        // A working camera and one whose source cannot open.
        auto cameras = std::make_shared<LavfiCameraBackend>();
        cameras->setDevices({LavfiCameraBackend::device(QStringLiteral("lavfi-cam"), QStringLiteral("Test Camera"),
                                                        {QSize(320, 240)}, 30),
                             LavfiCameraBackend::device(QStringLiteral("broken-cam"), QStringLiteral("Broken Camera"),
                                                        {QSize(0, 0)}, 30)});
        CameraCapture::setDeviceBackend(cameras);
        static KorvantaEngine* recordingEngine = new KorvantaEngine(qApp);
        InfoEvent::General::nameDevicesFrom(recordingEngine);
        // The history of this test's own, not the one of the largest volume.
        recordingEngine->historyListModel()->setStoragePath(QDir::tempPath() + QStringLiteral("/history"));
        KorvantaEngine::registerQmlSingleton(recordingEngine);
        // The recorder's types, and with their library its documents.
        RecorderQmlTypes::registerTypes();
        QQmlContext* context = engine->rootContext();
        context->setContextProperty(QStringLiteral("gOkuSettings"), OkuSettings::instance());
        auto* host = new WindowsTestHost(engine);
        context->setContextProperty(QStringLiteral("testHost"), host);
        context->setContextProperty(QStringLiteral("gKorvantaInfoEvent"), host->infoEvents());
        context->setContextProperty(QStringLiteral("gCursorWindowRect"), new CCursorWindowRect(engine));
        auto* service = new RecordServiceSourceImpl(engine);
        if (!service->initHost(QStringLiteral("local:recordservice")))
            qWarning() << "the record service is not published";
        context->setContextProperty(QStringLiteral("gRecordService"), service);
        context->setContextProperty(QStringLiteral("topLevelWindows"), new TopLevelWindows(engine));
        context->setContextProperty(QStringLiteral("gNativeEvent"), new ScriptedNativeEvent(engine));
        // Screenshots for a person to look at go to the test's own home folder.
        context->setContextProperty(QStringLiteral("screenshotDir"), qEnvironmentVariable("HOME"));
        context->setContextProperty(QStringLiteral("testTones"), new TestTones(engine));
        context->setContextProperty(QStringLiteral("debugMode"), false);
        context->setContextProperty(QStringLiteral("YSO_DEBUG"), false);
        Toou2D::create(engine);
        // The glyph font, as the programs register it at start.
        QFontDatabase::addApplicationFont(QStringLiteral(":/KorvantaUtilsUI/fonts/iconfont.ttf"));
    }
};
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Setup setup;
    return quick_test_main_with_setup(argc, argv, KORVANTA_QUICK_TEST_NAME, KORVANTA_QUICK_TEST_DIR, &setup);
}

#include "StartPanelQuickTestMain.moc"
