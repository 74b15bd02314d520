// The widget gallery: every widget of the set in the dark or the light theme.
//   korvanta_widget_gallery [--theme Dark|Light] [--grab file.png]
// With --grab it saves one frame, prints the area that animates ("animated x y w h") and quits.
#include <QApplication>
#include <QCommandLineParser>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption themeOption("theme", "Dark or Light", "name", "Dark");
    QCommandLineOption grabOption("grab", "Save one frame to this file and quit", "file");
    parser.addOptions({themeOption, grabOption});
    parser.addHelpOption();
    parser.process(app);

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral(KORVANTA_QML_DIR));
    view.setInitialProperties({{"startTheme", parser.value(themeOption)}});
    view.setSource(QUrl::fromLocalFile(QStringLiteral(KORVANTA_GALLERY_QML)));
    if (view.status() != QQuickView::Ready)
        return 1;
    view.show();

    if (parser.isSet(grabOption)) {
        // Long enough for asynchronous images, fonts and the first frames of every effect.
        QTimer::singleShot(1500, &app, [&] {
            const QImage frame = view.grabWindow();
            const QRectF area = view.rootObject()->property("animatedArea").toRectF();
            std::printf("animated %d %d %d %d\n", int(area.x()), int(area.y()), int(area.width()),
                        int(area.height()));
            std::fflush(stdout);
            app.exit(frame.save(parser.value(grabOption)) ? 0 : 2);
        });
    }
    return app.exec();
}
