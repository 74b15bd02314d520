// The widget gallery: every widget of the set in the dark or the light theme, or every themed
// control (--page themed) in the dark or light theme or a light window (LightWindow).
//   korvanta_widget_gallery [--page widgets|themed] [--theme Dark|Light|LightWindow] [--grab file.png]
// With --grab it saves one frame, prints the area that animates ("animated x y w h") and quits.
#include <QApplication>
#include <QCommandLineParser>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption themeOption("theme", "Dark or Light", "name", "Dark");
    QCommandLineOption grabOption("grab", "Save one frame to this file and quit", "file");
    QCommandLineOption pageOption("page", "widgets or themed", "name", "widgets");
    parser.addOptions({themeOption, grabOption, pageOption});
    parser.addHelpOption();
    parser.process(app);

    // A page is an item shown in a view, or a window of its own (the themed page, so that the
    // light-window variant marks a real window).
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(KORVANTA_QML_DIR));
    const bool themed = parser.value(pageOption) == QLatin1String("themed");
    const QUrl source = QUrl::fromLocalFile(themed ? QStringLiteral(KORVANTA_THEMED_GALLERY_QML)
                                                   : QStringLiteral(KORVANTA_GALLERY_QML));
    QQmlComponent component(&engine, source);
    std::unique_ptr<QObject> root(component.createWithInitialProperties({{"startTheme", parser.value(themeOption)}}));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    std::unique_ptr<QQuickView> view;
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        view = std::make_unique<QQuickView>(&engine, nullptr);
        view->setContent(source, &component, root.release());
        window = view.get();
    }
    window->show();

    if (parser.isSet(grabOption)) {
        // Long enough for asynchronous images, fonts and the first frames of every effect; a
        // page with a "settled" property is also waited for (up to 20 s on a busy machine).
        auto grab = [&] {
            const QImage frame = window->grabWindow();
            const QObject* page = view ? static_cast<QObject*>(view->rootObject()) : root.get();
            const QRectF area = page->property("animatedArea").toRectF();
            std::printf("animated %d %d %d %d\n", int(area.x()), int(area.y()), int(area.width()),
                        int(area.height()));
            std::fflush(stdout);
            app.exit(frame.save(parser.value(grabOption)) ? 0 : 2);
        };
        // The timer outlives this block: what it counts and calls is held by value.
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, &app, [&view, &root, &app, poll, grab, waited = 0]() mutable {
            waited += poll->interval();
            const QObject* page = view ? static_cast<QObject*>(view->rootObject()) : root.get();
            const QVariant settled = page->property("settled");
            if (waited < 1500 || (settled.isValid() && !settled.toBool() && waited < 20000))
                return;
            poll->stop();
            // One more frame, so what settled is also drawn.
            QTimer::singleShot(100, &app, grab);
        });
        poll->start(50);
    }
    return app.exec();
}
