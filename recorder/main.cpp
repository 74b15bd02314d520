/*
 * Builds the recorder process in a fixed order and takes it down again. The single-instance check
 * comes first, so a second start ends before it makes a QML engine. After that come the service
 * objects, the types and context names the root document uses, the document itself, and last the
 * tray icon that works on its main window. The event loop then runs until something asks the
 * application to exit. Objects parented to the application outlive the QML engine, which is
 * deleted by hand before main returns.
 */
#include "ApplicationResources.h"
#include "CKorvantaApplication.h"
#include "InfoEventGeneral.h"
#include "LogMessageHandler.h"
#include "RecordServiceSourceImpl.h"
#include "SystemTrayIcon.h"
#include "platform/KorvantaNativeEvent.h"

#include "CCursorWindowRect.h"
#include "RecorderQmlTypes.h"

#include "recording/FreedMemory.h"
#include "recording/KorvantaEngine.h"
#include "services/IInfoEvent.h"
#include "services/OkuSettings.h"
#include "sources/KorvantaImageProvider.h"
#include "Toou2D/Toou2D.h"

#include <QCommandLineParser>
#include <QDebug>
#include <QQmlApplicationEngine>
#include <QQmlContext>

#ifdef KORVANTA_TEST_HOOKS
#include "LavfiCameraBackend.h"
#include "capture/CameraCapture.h"

#include <QDateTime>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {
// Test builds only: KORVANTA_TEST_CAMERA=lavfi gives the recorder one camera fed by FFmpeg's
// test source instead of the video devices (a plain colour with a band on its left).
void installTestDevices()
{
    if (qEnvironmentVariable("KORVANTA_TEST_CAMERA") != QLatin1String("lavfi"))
        return;
    auto backend = std::make_shared<LavfiCameraBackend>();
    backend->setDevices({LavfiCameraBackend::device(QStringLiteral("lavfi-cam"), QStringLiteral("Test Camera"),
                                                    {QSize(640, 480)}, 30)});
    backend->setMarked(true);
    CameraCapture::setDeviceBackend(backend);
    qInfo() << "[App] test camera: lavfi";
}

// Test builds only: KORVANTA_TEST_GUI_STALL_MS=n holds the GUI thread for n ms once, 1.5 s into
// the first recording, as a slow list or an open menu would.
void installGuiStall(KorvantaEngine* engine)
{
    // An unset or non-numeric variable reads as 0, so the check below leaves the recorder without
    // a stall.
    const int stallMs = qEnvironmentVariableIntValue("KORVANTA_TEST_GUI_STALL_MS");
    if (stallMs <= 0)
        return;
    // Shared because the lambda holds its captures as const: the flag it points to can still be
    // cleared, so a second recording finds it false and is not stalled.
    auto armed = std::make_shared<bool>(true);
    QObject::connect(engine, &KorvantaEngine::recordStatusChanged, engine, [engine, stallMs, armed] {
        if (!*armed || engine->recordStatus() != KorvantaEngine::RecordStatus_Recording)
            return;
        *armed = false;
        // With the engine as context, the pending stall is dropped if the engine is destroyed
        // within the 1.5 s.
        QTimer::singleShot(1500, engine, [stallMs] {
            qInfo() << "[Test] 界面线程阻塞开始 ms:" << QDateTime::currentMSecsSinceEpoch() << "时长:" << stallMs;
            QThread::msleep(stallMs);
            qInfo() << "[Test] 界面线程阻塞结束 ms:" << QDateTime::currentMSecsSinceEpoch();
        });
    });
}
}
#endif

namespace {
// Set once in main and owned by the application object, so it is never deleted here.
RecordServiceSourceImpl* gRecordServiceHost = nullptr;
}

int main(int argc, char* argv[])
{
    // Before any thread allocates: a recording's large buffers must not stay with the idle recorder.
    FreedMemory::giveLargeBlocksBackWhenFreed();
    // Installed before the application object, so that messages from its constructor already go
    // through the handler.
    qInstallMessageHandler(outputMessage);
    CKorvantaApplication app(argc, argv);
    // The recorder goes on living in the tray, so closing or hiding its last window must not end
    // the event loop.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    qInfo() << "[App] Korvanta recorder started";

    auto* parser = new QCommandLineParser;
    parser->setApplicationDescription(QStringLiteral("Korvanta"));
    parser->addHelpOption();
    auto* debugOption = new QCommandLineOption({QStringLiteral("d"), QStringLiteral("debug")},
                                               QStringLiteral("Enable debug mode"));
    // Declared so the parser accepts it; the capture-exclusion item reads it itself.
    auto* noExcludeOption = new QCommandLineOption(
        QStringLiteral("no-exclude-from-capture"),
        QStringLiteral("Disable exclude-from-capture so windows appear in screen recordings"));
    parser->addOption(*debugOption);
    parser->addOption(*noExcludeOption);
    // Ends the process itself for --help or an unknown option, which is why it runs before the
    // instance lock is touched.
    parser->process(app);
    const bool debug = parser->isSet(*debugOption);
    if (debug)
        qDebug() << "YSO_DEBUG mode enabled";

    app.initLocalConnection(QStringLiteral("Pendral.Korvanta.Lock"));
    // The running instance has been notified by now. Only the parser objects exist yet, so they
    // are what there is to free; exit code 1 tells the caller that no new recorder started.
    if (app.isRunning()) {
        delete debugOption;
        delete noExcludeOption;
        delete parser;
        return 1;
    }

#ifdef KORVANTA_TEST_HOOKS
    // Must come before refreshAvailableCameras() below, so that the test camera's backend is in
    // place when cameras are looked up.
    installTestDevices();
#endif

    auto* engine = new QQmlApplicationEngine;
    initFont();
    initResource();
    getInfoEvent()->initialize(OkuSettings::instance()->oemVersion(), OkuSettings::instance()->buildNumber(),
                               QString());

    gRecordServiceHost = new RecordServiceSourceImpl(&app);
    // A failure is not fatal: recording goes on, and QML still receives the host object as
    // gRecordService.
    if (!gRecordServiceHost->initHost(QStringLiteral("local:recordservice")))
        qWarning() << "Failed to initialize RecordService host";

    // The engine takes ownership of the provider and deletes it.
    engine->addImageProvider(QStringLiteral("korvanta"), new KorvantaImageProvider);
    engine->addImportPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/qml"));
    // addImportPath() puts the newest path first, so this folder is searched before the Resources
    // one.
    engine->addImportPath(QCoreApplication::applicationDirPath() + QStringLiteral("/qml"));
    auto* url = new QUrl(QStringLiteral("qrc:/qml/RecordMain.qml"));
    auto* cursorWindowRect = new CCursorWindowRect;

    // A child of the application, so it still exists while the QML engine that uses it as a
    // singleton is being deleted.
    auto* korvantaEngine = new KorvantaEngine(&app);
#ifdef KORVANTA_TEST_HOOKS
    installGuiStall(korvantaEngine);
#endif
    korvantaEngine->refreshAvailableMicrophones();
    korvantaEngine->refreshAvailableCameras();
    InfoEvent::General::nameDevicesFrom(korvantaEngine);
    InfoEvent::General::StartWhenListed(korvantaEngine);

    KorvantaEngine::registerQmlSingleton(korvantaEngine);
    RecorderQmlTypes::registerTypes();

    // The names are set before load(), because the document's bindings look them up while it is
    // being created. FloatingWindowHints also finds the platform bridge by the name gNativeEvent
    // and does nothing without it.
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("gCursorWindowRect"), cursorWindowRect);
    context->setContextProperty(QStringLiteral("ApplicationDirPath"), QCoreApplication::applicationDirPath());
    context->setContextProperty(QStringLiteral("gOkuSettings"), OkuSettings::instance());
    context->setContextProperty(QStringLiteral("gRecordService"), gRecordServiceHost);
    context->setContextProperty(QStringLiteral("gKorvantaInfoEvent"), getInfoEventQObject());
    KorvantaNativeEvent* nativeEvent = KorvantaNativeEvent::create(&app);
    context->setContextProperty(QStringLiteral("gNativeEvent"), nativeEvent);
    context->setContextProperty(QStringLiteral("debugMode"), false);
    context->setContextProperty(QStringLiteral("YSO_DEBUG"), debug);
    OkuSettings::instance()->setYsoDebug(debug);
    Toou2D::create(engine);

    // A copy for the lambda, which therefore does not depend on the heap object deleted at the
    // end.
    const QUrl rootUrl = *url;
    // Connected before load(), which may emit the signal at once. Queued, because exit() has no
    // effect before exec() runs: the call waits in the event queue and then ends the loop with -1.
    QObject::connect(
        engine, &QQmlApplicationEngine::objectCreated, &app,
        [rootUrl](QObject* object, const QUrl& objectUrl) {
            // A null object means that creation failed; the URL test limits the exit to the root
            // document.
            if (!object && objectUrl == rootUrl)
                QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);
    QObject::connect(OkuSettings::instance(), &OkuSettings::currentLanguageCodeChanged, engine,
                     [engine] { engine->retranslate(); });
    engine->load(*url);

    // Made after load(), since the tray finds its main window among the engine's root objects.
    auto* tray = new SystemTrayIcon(engine, &app);
    tray->show();
    QObject::connect(&app, &CKorvantaApplication::showActionDeskSignal, tray, &SystemTrayIcon::showMainWindow);
    // No Dock here to reopen the window from: the bridge has no such request to route.

    const int status = QApplication::exec();

    // The lock and server go first, so that a recorder started during the teardown below is not
    // turned away.
    app.appDisConnect();
    // Whole seconds, rounded down: 90500 ms is reported as 90. The division is done in 64 bits
    // before the narrowing to int.
    InfoEvent::General::Exit(int(app.uptimeMs() / 1000), status);
    qDebug() << "exit Oku:" << status;
    qDebug() << "=============================================================";

    // The tray keeps a pointer to the QML engine, so it goes before the engine does.
    delete tray;
    delete cursorWindowRect;
    delete url;
    delete engine;
    delete debugOption;
    delete noExcludeOption;
    delete parser;
    return status;
}
