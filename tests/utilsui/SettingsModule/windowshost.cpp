// A small host of the settings module's windows in a process of their own, as the programs
// hold them: the real settings store as gOkuSettings, the engine re-translated on a language
// change, the debug flag from --debug.
//   korvanta_windowshost [--debug] [--grab <prefix>] <scene.qml>
// The scene's root object lists its windows in the property "windows". With --grab each of
// them is drawn into <prefix>-<n>.png once it has settled, and the host ends; otherwise it
// prints "window <id>" for the first one and runs until it is ended.
#include "WindowsTestHost.h"

#include "services/ApplicationIdentity.h"
#include "services/OkuSettings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>

int main(int argc, char** argv)
{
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
    QQmlComponent component(&engine, QUrl::fromLocalFile(parser.positionalArguments().constFirst()));
    QObject* scene = component.create();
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
    // Scenes may open their windows a little later; the pictures are taken once all settled.
    QTimer::singleShot(prefix.isEmpty() ? 500 : 1500, &app, [&] {
        const QList<QQuickWindow*> shown = windows();
        if (shown.isEmpty()) {
            app.exit(4);
            return;
        }
        QTextStream out(stdout);
        if (prefix.isEmpty()) {
            out << "window " << shown.constFirst()->winId() << Qt::endl;
            return;
        }
        // A part of a picture that moves on its own (reported, so it is left out of comparisons).
        const QVariantList skips = scene->property("skips").toList();
        for (int i = 0; i < shown.size(); ++i) {
            const QImage image = shown.at(i)->grabWindow();
            if (image.isNull() || !image.save(QStringLiteral("%1-%2.png").arg(prefix).arg(i)))
                ++failures;
            const QRect skip = skips.value(i).toRectF().toAlignedRect();
            out << "shot " << i << ' ' << skip.x() << ' ' << skip.y() << ' ' << skip.width() << ' '
                << skip.height() << Qt::endl;
        }
        app.exit(failures ? 5 : 0);
    });
    return app.exec();
}
