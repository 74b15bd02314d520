#include "InfoEventGeneral.h"
#include "LogMessageHandler.h"
#include "SystemTrayIcon.h"

#include "recording/KorvantaEngine.h"
#include "services/ApplicationIdentity.h"
#include "services/IInfoEvent.h"
#include "services/OkuSettings.h"
#include "sources/KorvantaImageProvider.h"
#include "Toou2D/Toou2D.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlContext>

#ifdef KORVANTA_TEST_HOOKS
#include "LavfiCameraBackend.h"
#include "capture/CameraCapture.h"

#include <memory>

namespace {
// Test builds only: KORVANTA_TEST_CAMERA=lavfi gives the recorder one camera fed by FFmpeg's
// test source instead of the video devices.
void installTestDevices()
{
    if (qEnvironmentVariable("KORVANTA_TEST_CAMERA") != QLatin1String("lavfi"))
        return;
    auto backend = std::make_shared<LavfiCameraBackend>();
    backend->setDevices({LavfiCameraBackend::device(QStringLiteral("lavfi-cam"), QStringLiteral("Test Camera"),
                                                    {QSize(640, 480)}, 30)});
    CameraCapture::setDeviceBackend(backend);
    qInfo() << "[App] test camera: lavfi";
}
}
#endif

int main(int argc, char* argv[])
{
    qInstallMessageHandler(outputMessage);
    QApplication app(argc, argv);
    ApplicationIdentity::apply();
    QElapsedTimer uptime;
    uptime.start();
    QGuiApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Korvanta"));
    parser.addHelpOption();
    const QCommandLineOption debugOption({QStringLiteral("d"), QStringLiteral("debug")},
                                         QStringLiteral("Enable debug mode"));
    const QCommandLineOption noExcludeOption(
        QStringLiteral("no-exclude-from-capture"),
        QStringLiteral("Disable exclude-from-capture so windows appear in screen recordings"));
    parser.addOption(debugOption);
    parser.addOption(noExcludeOption);
    parser.process(app);
    const bool debug = parser.isSet(debugOption);
    if (debug)
        qDebug() << "YSO_DEBUG mode enabled";

#ifdef KORVANTA_TEST_HOOKS
    installTestDevices();
#endif

    QQmlApplicationEngine engine;
    getInfoEvent()->initialize(OkuSettings::instance()->oemVersion(), OkuSettings::instance()->buildNumber(),
                               QString());

    engine.addImageProvider(QStringLiteral("korvanta"), new KorvantaImageProvider);
    engine.addImportPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/qml"));
    engine.addImportPath(QCoreApplication::applicationDirPath() + QStringLiteral("/qml"));
    const QUrl url(QStringLiteral("qrc:/qml/RecordMain.qml"));

    auto* korvantaEngine = new KorvantaEngine(&app);
    korvantaEngine->refreshAvailableMicrophones();
    korvantaEngine->refreshAvailableCameras();
    InfoEvent::General::Start(korvantaEngine);

    KorvantaEngine::registerQmlSingleton(korvantaEngine);

    QQmlContext* context = engine.rootContext();
    context->setContextProperty(QStringLiteral("ApplicationDirPath"), QCoreApplication::applicationDirPath());
    context->setContextProperty(QStringLiteral("gOkuSettings"), OkuSettings::instance());
    context->setContextProperty(QStringLiteral("gKorvantaInfoEvent"), getInfoEventQObject());
    context->setContextProperty(QStringLiteral("debugMode"), false);
    context->setContextProperty(QStringLiteral("YSO_DEBUG"), debug);
    OkuSettings::instance()->setYsoDebug(debug);
    Toou2D::create(&engine);

    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, &app,
        [url](QObject* object, const QUrl& objectUrl) {
            if (!object && objectUrl == url)
                QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);
    QObject::connect(OkuSettings::instance(), &OkuSettings::currentLanguageCodeChanged, &engine,
                     [&engine] { engine.retranslate(); });
    engine.load(url);

    SystemTrayIcon tray(&engine, &app);
    tray.show();

    const int status = QApplication::exec();

    InfoEvent::General::Exit(int(uptime.elapsed() / 1000), status);
    qDebug() << "exit Oku:" << status;
    qDebug() << "=============================================================";
    return status;
}
