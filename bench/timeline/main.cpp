// The real timeline panel over a 60-minute project with 200 slices, 1,000 zoom steps and 200
// camera layouts: scrolled, zoomed with Ctrl and the wheel, and scrubbed with the play head,
// for some seconds in all. Reports the times between frameSwapped signals (median, p95, worst)
// and the element and tick items alive.
#include "editing/KorvantaEditor.h"
#include "project/CameraClipListModel.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEventListModel.h"
#include "startup/EditorQmlContext.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 kDurationMs = 60 * 60 * 1000;

// What the panel reads of the project properties item, over the project's own models.
class ProjectProperties : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qlonglong duration READ duration CONSTANT)
    Q_PROPERTY(QObject* videoClipListModel READ videoClipListModel CONSTANT)
    Q_PROPERTY(QObject* zoomEventListModel READ zoomEventListModel CONSTANT)
    Q_PROPERTY(QObject* cameraClipListModel READ cameraClipListModel CONSTANT)
    Q_PROPERTY(bool cameraValid READ cameraValid CONSTANT)
    Q_PROPERTY(int canvasRatioType READ canvasRatioType CONSTANT)
public:
    explicit ProjectProperties(RecordMetadata* project) : m_project(project) {}
    qlonglong duration() const { return m_project->duration(); }
    QObject* videoClipListModel() const { return m_project->videoClipListModel().data(); }
    QObject* zoomEventListModel() const { return m_project->zoomEventListModel().data(); }
    QObject* cameraClipListModel() const { return m_project->cameraClipListModel().data(); }
    bool cameraValid() const { return true; }
    int canvasRatioType() const { return 1; }
    Q_INVOKABLE void saveToJson() {}

private:
    RecordMetadata* m_project;
};

void fill(RecordMetadata& project)
{
    project.setDuration(kDurationMs);
    for (int i = 0; i < 200; ++i) {
        VideoClip slice(QStringLiteral("slice_%1").arg(i));
        slice.setStartMs(qint64(i) * kDurationMs / 200);
        slice.setEndMs(qint64(i + 1) * kDurationMs / 200);
        slice.setSpeed(i % 5 == 4 ? 2.0 : 1.0);
        project.videoClipListModel()->addClip(slice);
    }
    // Zoom steps and camera layouts inside the edited length (slices at 2x shorten it).
    const qint64 edited = kDurationMs * 9 / 10;
    for (int i = 0; i < 1000; ++i) {
        ZoomEvent step(QStringLiteral("zoom_%1").arg(i));
        step.setStartMs(qint64(i) * edited / 1000);
        step.setEndMs(qint64(i) * edited / 1000 + 2000);
        step.setZooms(2.0);
        project.zoomEventListModel()->addZoomEvent(step);
    }
    for (int i = 0; i < 200; ++i) {
        QVariantMap layout{{QStringLiteral("elementId"), QStringLiteral("camera_%1").arg(i)},
                           {QStringLiteral("startTime"), qint64(i) * edited / 200},
                           {QStringLiteral("endTime"), qint64(i) * edited / 200 + 9000}};
        project.cameraClipListModel()->insert(i, layout);
    }
}

int itemsAlive(QQuickItem* item)
{
    int n = 1;
    for (QQuickItem* child : item->childItems())
        n += itemsAlive(child);
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Length of the run."),
                                     QStringLiteral("s"), QStringLiteral("10"));
    parser.addOption(secondsOption);
    parser.process(app);
    const int seconds = std::max(3, parser.value(secondsOption).toInt());

    QTemporaryDir dir;
    RecordMetadata project;
    project.initialize(QStringLiteral("bench"), dir.path());
    fill(project);
    ProjectProperties properties(&project);
    KorvantaEditor editor;

    QQmlEngine engine;
    EditorQmlContext::addImports(&engine);
    EditorQmlContext::Services services;
    services.editor = &editor;
    services.application = &app;
    EditorQmlContext::setContextProperties(&engine, services);
    EditorQmlContext::registerSingletons(services);
    engine.rootContext()->setContextProperty(QStringLiteral("globalEditMetadata"), &properties);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import KorvantaUtilsUI
        import "qrc:/qml"
        Window {
            width: 1900; height: 240; visible: true; color: "white"
            property alias panel: panel
            Component.onCompleted: OkuTheme.currentTheme = 1
            TimelinePanel { id: panel; anchors.fill: parent; anchors.margins: 10 }
        })", QUrl(QStringLiteral("qrc:/bench/Timeline.qml")));
    QScopedPointer<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.data());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto* panel = root->property("panel").value<QQuickItem*>();
    QMetaObject::invokeMethod(panel, "initTimeline");

    QList<double> frames;
    QElapsedTimer frameClock;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (frameClock.isValid())
            frames.append(double(frameClock.nsecsElapsed()) / 1e6);
        frameClock.restart();
    }, Qt::DirectConnection);

    // A third of the time each: scroll, Ctrl+wheel zoom, scrub the play head.
    int most = 0;
    int mostElements = 0;
    QElapsedTimer run;
    QTimer step;
    step.setInterval(16);
    auto* flick = panel->property("flickable").value<QQuickItem*>();
    QObject::connect(&step, &QTimer::timeout, [&] {
        const qint64 t = run.elapsed();
        const double phase = double(t) / (seconds * 1000.0);
        if (phase < 1.0 / 3) {
            const double maxX = flick->property("contentWidth").toDouble() - flick->width();
            flick->setProperty("contentX", std::fmod(t * 3.0, std::max(1.0, maxX)));
        } else if (phase < 2.0 / 3) {
            const bool in = (t / 500) % 2 == 0;
            QWheelEvent wheel(QPointF(900, 150), window->mapToGlobal(QPointF(900, 150)), QPoint(),
                              QPoint(0, in ? 120 : -120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                              false);
            QCoreApplication::sendEvent(window, &wheel);
        } else {
            const double edited = panel->property("previewTotalDuration").toDouble();
            panel->setProperty("currentPosition", qint64(std::fmod(t * 40.0, edited)));
        }
        most = std::max(most, itemsAlive(panel));
        int elements = 0;
        for (const char* track : {"videoTrack", "zoomTrack", "cameraTrack"})
            elements += panel->property(track).value<QQuickItem*>()->property("itemCount").toInt();
        mostElements = std::max(mostElements, elements);
        if (t > seconds * 1000)
            app.quit();
    });
    QTimer::singleShot(1000, [&] {
        frames.clear();
        run.start();
        step.start();
    });
    app.exec();

    std::sort(frames.begin(), frames.end());
    if (frames.isEmpty())
        return 1;
    const auto at = [&](double q) { return frames.at(std::min<qsizetype>(frames.size() - 1, qsizetype(q * frames.size()))); };
    std::printf("timeline panel, %d s, software renderer: %lld frames\n", seconds, qlonglong(frames.size()));
    std::printf("frame time ms: median %.2f  p95 %.2f  worst %.2f\n", at(0.5), at(0.95), frames.last());
    std::printf("items under the panel at most: %d  element views alive: %d (of 1400 elements)\n", most,
                mostElements);
    return 0;
}

#include "main.moc"
