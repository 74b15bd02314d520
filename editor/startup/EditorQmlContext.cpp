/*
 * Prepares a QML engine in separate steps: where to find images and modules, the values in the
 * root context, and the types and singletons of a module. The steps keep no state of their own;
 * they work on objects passed in through Services or taken from application singletons. A document
 * needs its imports, properties and registrations in place before it is loaded.
 */
#include "startup/EditorQmlContext.h"

#include "editing/KorvantaEditor.h"
#include "services/IInfoEvent.h"
#include "services/OkuSettings.h"
#include "sources/KorvantaImageProvider.h"
#include "timeline/TimelineTrack.h"
#include "timeline/TimelineVisibleElements.h"
#include "undo/UndoManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>

void EditorQmlContext::addImports(QQmlEngine* engine)
{
    // The engine takes ownership of the provider, so each engine gets a new one.
    engine->addImageProvider(QStringLiteral("korvanta"), new KorvantaImageProvider());
    const QString appDir = QCoreApplication::applicationDirPath();
    engine->addImportPath(appDir + QStringLiteral("/../Resources/qml"));
    // An added path goes to the front of the engine's list, so this folder is searched before the
    // Resources one.
    engine->addImportPath(appDir + QStringLiteral("/qml"));
}

void EditorQmlContext::setContextProperties(QQmlEngine* engine, const Services& services)
{
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("UndoManager"), UndoManager::instance());
    context->setContextProperty(QStringLiteral("gRecordClient"), services.recordClient);
    context->setContextProperty(QStringLiteral("projectPath"), services.projectPath);
    context->setContextProperty(QStringLiteral("gKorvantaInfoEvent"), getInfoEventQObject());
    context->setContextProperty(QStringLiteral("gOkuSettings"), OkuSettings::instance());
    context->setContextProperty(QStringLiteral("gNativeEvent"), services.nativeEvent);
    context->setContextProperty(QStringLiteral("YSO_DEBUG"), services.debug);
    OkuSettings::instance()->setYsoDebug(services.debug);
    if (services.debug)
        qInfo() << "[App] debug mode: YSO_DEBUG" << context->contextProperty(QStringLiteral("YSO_DEBUG")).toBool()
                << "settings flag" << OkuSettings::instance()->ysoDebug();
}

void EditorQmlContext::registerSingletons(const Services& services)
{
    // Registration is per process, not per engine, and ownership stays with the caller: the two
    // instances must outlive the engines that use them.
    qmlRegisterSingletonInstance("KorvantaEditor", 1, 0, "KorvantaEditor", services.editor);
    qmlRegisterSingletonInstance("KorvantaEditor", 1, 0, "KorvantaEditorApp", services.application);
    qmlRegisterType<TimelineTrack>("KorvantaEditor", 1, 0, "TimelineTrack");
    qmlRegisterType<TimelineVisibleElements>("KorvantaEditor", 1, 0, "TimelineVisibleElements");
}

void EditorQmlContext::setProjectOpenSuccess(QQmlEngine* engine, bool success)
{
    engine->rootContext()->setContextProperty(QStringLiteral("projectOpenSuccess"), success);
}
