// KorvantaEditUI: opens one project per process behind a splash window and shows the editor.
#include "ApplicationResources.h"
#include "CKorvantaApplication.h"
#include "LogMessageHandler.h"
#include "RecordServiceClient.h"
#include "Toou2D/Toou2D.h"
#include "platform/KorvantaNativeEvent.h"
#include "editing/KorvantaEditor.h"
#include "services/IInfoEvent.h"
#include "services/OkuSettings.h"
#include "startup/EditorCommandLine.h"
#include "startup/EditorQmlContext.h"
#include "startup/LoadingSplash.h"
#include "undo/UndoManager.h"

#include <QDebug>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QResource>
#include <QUuid>

// The process' record service client, for whatever needs it outside the QML.
RecordServiceClient* gRecordClient = nullptr;

namespace {

// Used both to load the document and to recognise it in objectCreated; the two must match, or a
// failed load would not end the process.
const QString kMainDocument = QStringLiteral("qrc:/qml/EditMain.qml");

// What the resource system holds of the main document; helps when a document fails to load.
void logMainDocument()
{
    // QResource takes the ":/" form of the path, not the qrc URL. The uncompressed calls give the
    // document's real size and text even if it is stored compressed.
    const QResource resource(QStringLiteral(":/qml/EditMain.qml"));
    if (resource.isValid()) {
        qDebug() << "[DEBUG] QResource :/qml/EditMain.qml size:" << resource.uncompressedSize();
        qDebug() << "[DEBUG] QResource :/qml/EditMain.qml first 300 bytes:"
                 << resource.uncompressedData().left(300);
    } else {
        qDebug() << "[DEBUG] QResource :/qml/EditMain.qml is NOT valid";
    }
    QFile file(kMainDocument);
    if (file.open(QIODevice::ReadOnly)) {
        qDebug() << "[DEBUG] QFile qrc:/qml/EditMain.qml size:" << file.size();
        qDebug() << "[DEBUG] QFile qrc:/qml/EditMain.qml first 300 bytes:" << file.read(300);
    } else {
        qDebug() << "[DEBUG] QFile qrc:/qml/EditMain.qml FAILED to open";
    }
}

} // namespace

// The order matters: the command line and the check for another instance come before anything is
// opened, and the QML document is loaded last, when the services, the editor and the outcome of
// opening the project are all in place.
int main(int argc, char* argv[])
{
    // Installed before the application object, so that messages from its construction are caught
    // too.
    qInstallMessageHandler(outputMessage);
    CKorvantaApplication app(argc, argv);
    qInfo() << "[App] Korvanta editor started";
    for (int i = 0; i < argc; ++i)
        qDebug() << "arg[" << i << "]=" << QString::fromLocal8Bit(argv[i]);

    const EditorCommandLine commandLine = EditorCommandLine::parse(app.arguments());
    // The status doubles as the exit code, so a missing project ends the process before any window
    // appears.
    if (commandLine.status() != EditorCommandLine::Ok)
        return commandLine.status();
    const QString projectPath = commandLine.projectPath();

    // The key comes from the project's path, so a second process for the same project stops here
    // with 1, while other projects open in processes of their own.
    app.initLocalConnection(commandLine.instanceKey());
    if (app.isRunning()) {
        qWarning() << "Another instance is already running for project:" << projectPath;
        return 1;
    }

    UndoManager::instance();

    gRecordClient = new RecordServiceClient(&app);
    // Success does not mean the recorder is running. The client keeps the id and path and
    // registers when the service appears. The id is made once per process, so a later registration
    // uses the same one.
    if (gRecordClient->connectToServer(commandLine.serverAddress()) && !projectPath.isEmpty())
        gRecordClient->registerAsClient(QUuid::createUuid().toString(QUuid::WithoutBraces), projectPath);

    // Declared after app, so it is destroyed first: the QML goes before the client and the editor,
    // which are children of app.
    QQmlApplicationEngine engine;
    initFont();
    initResource();
    getInfoEvent()->initialize(OkuSettings::instance()->oemVersion(),
                               OkuSettings::instance()->buildNumber(), QString());
    EditorQmlContext::addImports(&engine);

    EditorQmlContext::Services services;
    services.recordClient = gRecordClient;
    services.nativeEvent = KorvantaNativeEvent::create(&app);
    services.projectPath = projectPath;
    services.debug = commandLine.debug();
    // Called before the editor exists, so it sees services with the client, native events, path
    // and debug flag just set. The editor and application are filled in afterwards, for
    // registerSingletons.
    EditorQmlContext::setContextProperties(&engine, services);

    auto* editor = new KorvantaEditor(&app);
    services.editor = editor;
    services.application = &app;
    EditorQmlContext::registerSingletons(services);

    LoadingSplash splash(QStringLiteral(":/edit/images/icon-loading.png"), 320, 158);
    splash.start();
    // Gives the splash a chance to be drawn now, since openProject runs on this same thread before
    // the main loop starts.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (editor->isProjectOpen())
        editor->closeProject();
    // A failure does not end the process: the result is handed to the QML, which is loaded either
    // way.
    const bool opened = editor->openProject(projectPath);
    splash.stop();
    EditorQmlContext::setProjectOpenSuccess(&engine, opened);

    Toou2D::create(&engine);
    logMainDocument();

    // A null object means the document failed to load. Connected before load() and queued, because
    // load() can emit this at once and exit() has no effect until exec() is running.
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, &app,
        [](QObject* object, const QUrl& url) {
            if (!object && url == QUrl(kMainDocument))
                QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);
    // Makes the QML's translated texts update when the language changes, without reloading the
    // document.
    QObject::connect(OkuSettings::instance(), &OkuSettings::currentLanguageCodeChanged, &engine,
                     &QQmlEngine::retranslate);
    engine.load(QUrl(kMainDocument));
    const int code = app.exec();
    qDebug() << "KorvantaEditUI exited with code:" << code;
    return code;
}
