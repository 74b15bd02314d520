// The real timeline panel over a 60-minute project with 200 slices, 1,000 zoom steps and 200
// camera layouts: scrolled, zoomed with Ctrl and the wheel, and scrubbed by dragging the play
// head with the mouse, a third of the run each. Every input step is sent as soon as the frame
// before it is shown, so the panel is asked for a frame all the time. Reports the times between
// frameSwapped signals, the main thread's work per frame (its processor time: input, bindings,
// polish, sync, render, as the software renderer draws on it), the input step and the sync and
// render parts alone, the element views alive, and a verdict against one 60 Hz frame.
#include "editing/KorvantaEditor.h"
#include "project/CameraClipListModel.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEventListModel.h"
#include "startup/EditorQmlContext.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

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

// The processor time of the calling thread. The event dispatcher's aboutToBlock and awake
// enclose whole glib iterations with the timers and posted events they dispatch, so the time
// between them is no measure of waiting.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int itemsAlive(QQuickItem* item)
{
    int n = 1;
    for (QQuickItem* child : item->childItems())
        n += itemsAlive(child);
    return n;
}

struct Spread
{
    double median = 0;
    double p95 = 0;
    double worst = 0;
};

Spread spreadOf(QList<double> values)
{
    if (values.isEmpty())
        return {};
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) { return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(q * values.size()))); };
    return {at(0.5), at(0.95), values.last()};
}

// A to-and-fro of the given span at the given speed: where it stands after ms.
double triangle(double ms, double pixelsPerSecond, double span)
{
    const double travelled = std::fmod(ms * pixelsPerSecond / 1000.0, 2 * span);
    return travelled <= span ? travelled : 2 * span - travelled;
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
    auto* flick = panel->property("flickable").value<QQuickItem*>();
    auto* playHead = panel->property("playHead").value<QQuickItem*>();
    QList<QQuickItem*> tracks;
    for (const char* track : {"videoTrack", "zoomTrack", "cameraTrack"})
        tracks << panel->property(track).value<QQuickItem*>();

    enum class Phase { Warm, Scroll, Zoom, Scrub, Done };
    Phase phase = Phase::Warm;
    QList<double> frameMs[3];
    QList<double> workMs[3];
    QList<double> inputMs[3];
    QList<double> renderMs[3];
    int mostViews[3] = {0, 0, 0};
    int mostItems = 0;
    QElapsedTimer run;
    QElapsedTimer frameClock;
    QElapsedTimer syncClock;
    qint64 cpuAtFrame = 0;
    qint64 countingNs = 0;
    qint64 inputNs = 0;
    qint64 frames = 0;
    int wheelSteps = 0;
    QPoint pointer;
    int pressX = 0;
    const double phaseMs = seconds * 1000.0 / 3;

    QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [&] { syncClock.start(); },
                     Qt::DirectConnection);
    // Counting items walks the tree: done now and then, and left out of the frame's work.
    const auto count = [&](int index) {
        const qint64 countingFrom = threadCpuNs();
        int views = 0;
        for (QQuickItem* track : tracks)
            views += track->property("viewCount").toInt();
        mostViews[index] = std::max(mostViews[index], views);
        if (frames % 10 == 0)
            mostItems = std::max(mostItems, itemsAlive(panel));
        countingNs += threadCpuNs() - countingFrom;
    };
    // One input step for the frame to come.
    const auto sendStep = [&] {
        const double t = run.elapsed();
        if (t >= 3 * phaseMs) {
            if (phase == Phase::Scrub)
                QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, pointer);
            phase = Phase::Done;
            app.quit();
            return;
        }
        if (t < phaseMs) {
            phase = Phase::Scroll;
            const double maxX = flick->property("contentWidth").toDouble() - flick->width();
            flick->setProperty("contentX", triangle(t, 6000, std::max(1.0, maxX)));
        } else if (t < 2 * phaseMs) {
            phase = Phase::Zoom;
            // Some 20 wheel notches a second, twenty in, twenty out.
            const int notch = int((t - phaseMs) / 50);
            if (notch != wheelSteps) {
                wheelSteps = notch;
                const bool in = (notch / 20) % 2 == 0;
                const QPointF at(950, 150);
                QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, in ? 120 : -120), Qt::NoButton,
                                  Qt::ControlModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(window, &wheel);
            }
        } else {
            if (phase != Phase::Scrub) {
                // The play head is put a little inside the view, then taken by its handle.
                phase = Phase::Scrub;
                const double contentX = flick->property("contentX").toDouble();
                QVariant start;
                QMetaObject::invokeMethod(panel, "pixelToTime", Q_RETURN_ARG(QVariant, start),
                                          Q_ARG(QVariant, contentX + 200));
                panel->setProperty("currentPosition", qint64(start.toDouble()));
                QCoreApplication::processEvents();
                pointer = playHead->mapToScene(QPointF(playHead->width() / 2, 8)).toPoint();
                pressX = pointer.x();
                QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, pointer);
            }
            // A hand dragging at 800 px/s, to and fro over 1,200 px of the view.
            pointer.setX(pressX + int(triangle(t - 2 * phaseMs, 800, 1200)));
            QTest::mouseMove(window, pointer);
        }
        // A frame is asked for even when a step changes nothing (a view at its end).
        window->update();
    };
    const auto step = [&] {
        const qint64 from = threadCpuNs();
        sendStep();
        inputNs += threadCpuNs() - from;
    };
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const qint64 cpu = threadCpuNs();
        if (phase != Phase::Warm && phase != Phase::Done && frameClock.isValid()) {
            const int index = int(phase) - int(Phase::Scroll);
            const double interval = double(frameClock.nsecsElapsed()) / 1e6;
            frameMs[index].append(interval);
            workMs[index].append(double(cpu - cpuAtFrame - countingNs) / 1e6);
            inputMs[index].append(double(inputNs) / 1e6);
            if (syncClock.isValid())
                renderMs[index].append(double(syncClock.nsecsElapsed()) / 1e6);
            count(index);
        }
        ++frames;
        countingNs = 0;
        inputNs = 0;
        syncClock.invalidate();
        cpuAtFrame = threadCpuNs();
        frameClock.start();
        if (run.isValid())
            QMetaObject::invokeMethod(&app, step, Qt::QueuedConnection);
    }, Qt::DirectConnection);
    QTimer::singleShot(1000, [&] {
        // The idle second before is no frame time.
        frameClock.invalidate();
        run.start();
        step();
    });
    app.exec();

    std::printf("timeline panel, %d s, software renderer, 1400 elements on 60 minutes\n", seconds);
    const char* names[3] = {"scroll", "ctrl+wheel zoom", "play head drag"};
    QList<double> allFrames;
    int views = 0;
    for (int i = 0; i < 3; ++i) {
        const Spread frame = spreadOf(frameMs[i]);
        const Spread work = spreadOf(workMs[i]);
        const Spread input = spreadOf(inputMs[i]);
        const Spread render = spreadOf(renderMs[i]);
        std::printf("%-16s %4lld frames  frame ms median %6.2f p95 %6.2f worst %6.2f | work p95 %6.2f worst %6.2f | "
                    "input p95 %6.2f | sync+render p95 %6.2f | element views alive at most %d | %s\n",
                    names[i], qlonglong(frameMs[i].size()), frame.median, frame.p95, frame.worst, work.p95, work.worst,
                    input.p95, render.p95, mostViews[i], frame.p95 <= 16.7 ? "meets" : "misses");
        allFrames += frameMs[i];
        views = std::max(views, mostViews[i]);
    }
    const Spread all = spreadOf(allFrames);
    std::printf("all              %4lld frames  frame ms median %6.2f p95 %6.2f worst %6.2f | element views alive at "
                "most %d of 1400 | items under the panel at most %d\n",
                qlonglong(allFrames.size()), all.median, all.p95, all.worst, views, mostItems);
    std::printf("verdict: p95 %.2f ms %s the aim of 16.7 ms (one 60 Hz frame)\n", all.p95,
                all.p95 <= 16.7 ? "meets" : "misses");
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average: %s", load.readAll().constData());
    return allFrames.isEmpty() ? 1 : 0;
}

#include "main.moc"
