// A small host of the settings module's windows in a process of their own, as the programs
// hold them: the real settings store as gOkuSettings, the engine re-translated on a language
// change, the debug flag from --debug.
//   korvanta_windowshost [--debug] [--grab <prefix>] <scene.qml>
// The World.qml beside the scene sets up fonts and theme first. The scene's root object lists
// its windows in the property "windows". With --grab each of them is drawn into
// <prefix>-<n>.png once it has settled, and the host ends; otherwise it prints "window <id>"
// for the first one and runs until it is ended.
#include "WindowsTestHost.h"

#include "services/ApplicationIdentity.h"
#include "services/OkuSettings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>

int main(int argc, char** argv)
{
    // Several windows appear at once here; under Xvfb the threaded render loop then left the
    // scenes' timers and behaviours standing, the basic loop drives them on this thread.
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    QApplication app(argc, argv);
    ApplicationIdentity::apply();
    QCommandLineParser parser;
    parser.addOption({"debug", "Debug mode."});
    parser.addOption({"grab", "Draw the windows into <prefix>-<n>.png and end.", "prefix"});
    parser.addPositionalArgument("scene", "The scene document.");
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        return 2;
    OkuSettings::instance()->setYsoDebug(parser.isSet("debug"));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(KORVANTA_QML_DIR));
    auto* host = new WindowsTestHost(&engine);
    engine.rootContext()->setContextProperty(QStringLiteral("gOkuSettings"), OkuSettings::instance());
    engine.rootContext()->setContextProperty(QStringLiteral("gKorvantaInfoEvent"), host->infoEvents());
    engine.rootContext()->setContextProperty(QStringLiteral("testHost"), host);
    QObject::connect(OkuSettings::instance(), &OkuSettings::currentLanguageCodeChanged, &engine,
                     [&engine] { engine.retranslate(); });
    // The scene's World.qml first, as the programs' top documents come before their windows.
    const QFileInfo sceneFile(parser.positionalArguments().constFirst());
    QQmlComponent worldComponent(&engine, QUrl::fromLocalFile(sceneFile.dir().filePath(QStringLiteral("World.qml"))));
    std::unique_ptr<QObject> world(worldComponent.create());
    if (!world) {
        QTextStream(stderr) << worldComponent.errorString();
        return 3;
    }
    QQmlComponent component(&engine, QUrl::fromLocalFile(sceneFile.absoluteFilePath()));
    const std::unique_ptr<QObject> sceneObject(component.create());
    QObject* scene = sceneObject.get();
    if (!scene) {
        QTextStream(stderr) << component.errorString();
        return 3;
    }
    const auto windows = [scene] {
        QList<QQuickWindow*> found;
        for (const QVariant& value : scene->property("windows").toList()) {
            if (auto* window = qobject_cast<QQuickWindow*>(value.value<QObject*>()))
                found.append(window);
        }
        return found;
    };
    const QString prefix = parser.value("grab");
    int failures = 0;
    const auto grab = [&] {
        const QList<QQuickWindow*> shown = windows();
        QTextStream out(stdout);
        // A part of a picture that moves on its own (reported, so it is left out of comparisons):
        // the scene's "skips", one [x, y, width, height] per window.
        const QVariantList skips = scene->property("skips").value<QJSValue>().toVariant().toList();
        for (int i = 0; i < shown.size(); ++i) {
            const QImage image = shown.at(i)->grabWindow();
            if (image.isNull() || !image.save(QStringLiteral("%1-%2.png").arg(prefix).arg(i)))
                ++failures;
            const QVariantList numbers = skips.value(i).toList();
            const QRect skip = numbers.size() == 4
                ? QRectF(numbers.at(0).toReal(), numbers.at(1).toReal(), numbers.at(2).toReal(),
                         numbers.at(3).toReal()).toAlignedRect()
                : QRect();
            out << "shot " << i << ' ' << skip.x() << ' ' << skip.y() << ' ' << skip.width() << ' '
                << skip.height() << Qt::endl;
        }
        app.exit(failures ? 5 : 0);
    };
    // Scenes may open their windows a little later: once all of them are exposed, they get a
    // second to settle (pictures, animations) before they are drawn or named.
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        const QList<QQuickWindow*> shown = windows();
        const bool ready = !shown.isEmpty()
            && std::all_of(shown.cbegin(), shown.cend(), [](QQuickWindow* w) { return w->isExposed(); });
        if (!ready) {
            if (waited.elapsed() > 15000) {
                poll.stop();
                app.exit(4);
            }
            return;
        }
        poll.stop();
        if (prefix.isEmpty())
            QTextStream(stdout) << "window " << shown.constFirst()->winId() << Qt::endl;
        else
            QTimer::singleShot(1000, &app, grab);
    });
    poll.start(100);
    return app.exec();
}
