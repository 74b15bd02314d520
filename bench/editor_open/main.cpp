// Editor start-up benchmark: the time from starting KorvantaEditUI on a long 1080p30 project
// (camera, system sound and microphone) to its first composed frame on screen, and to its
// splash on screen; beside ffplay -autoexit showing the first frame of the same screen file.
// Median of several runs; the editor's peak resident memory.
#include "BarcodeProject.h"
#include "ShownWindows.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

using ShownWindows::median;
using ShownWindows::Shown;

// Whether a grid of points in that part of the window shows a picture: something other than
// the empty stage's light grey, white or black.
bool showsPicture(WId window, const QRect& area)
{
    // The area is relative to the window. A null grab counts as no picture yet, so the callers
    // simply poll again.
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(window, area.x(), area.y(), area.width(), area.height()).toImage();
    if (image.isNull())
        return false;
    int coloured = 0;
    // Samples the 49 inner points at eighths of each side, never the border. For a grab 700 x 400
    // pixels in size, x runs from 87 to 612 and y from 50 to 350. The steps come from the image's
    // own size, not from the area asked for.
    for (int gy = 1; gy < 8; ++gy) {
        for (int gx = 1; gx < 8; ++gx) {
            const QColor c = image.pixelColor(image.width() * gx / 8, image.height() * gy / 8);
            const int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            // Plain means nearly equal channels and very light or very dark: (240, 240, 245) has a
            // spread of 5 and is plain, while a mid grey such as (128, 128, 128) already counts as
            // picture.
            const bool plain = spread < 12 && (c.red() > 230 || c.red() < 25);
            coloured += !plain;
        }
    }
    // Three of the 49 points are enough, so a mostly white or black picture still passes, but one
    // or two stray coloured points do not.
    return coloured >= 3;
}

struct EditorRun
{
    // -1 stands for not seen; the polling loop relies on it to know what it is still waiting for.
    double splashMs = -1;
    double frameMs = -1;
    qint64 peakKb = -1;
};

// Starts the editor on the project, polls its windows until the stage shows a picture or 60 s have
// passed, then kills it. What was not seen by then stays at -1.
EditorRun runEditor(const QString& editor, const QString& project)
{
    EditorRun result;
    QProcess process;
    QElapsedTimer clock;
    // Started before the process, so launching it is part of both times.
    clock.start();
    process.start(editor, {QStringLiteral("--project"), project});
    process.waitForStarted();
    // The middle of the preview stage of the maximised window on a 1920 x 1080 screen.
    const QRect stage(400, 250, 700, 400);
    while (clock.elapsed() < 60000 && result.frameMs < 0) {
        // The splash is told by its size alone and is looked up only until it has been found, so
        // its first sighting is the one kept.
        if (result.splashMs < 0) {
            for (const Shown& window : ShownWindows::of(process.processId()))
                if (window.geometry.contains(QStringLiteral("Geometry: 320x158")))
                    result.splashMs = clock.nsecsElapsed() / 1e6;
        }
        // The clock is read after the grab, so the time includes the window search and the grab
        // themselves.
        for (const Shown& window : ShownWindows::of(process.processId(), QStringLiteral("^Korvanta Editor$")))
            if (showsPicture(window.id, stage))
                result.frameMs = clock.nsecsElapsed() / 1e6;
        QTest::qWait(2);
    }
    // Looked up by process id, so it must come before the kill and the wait, after which that
    // process is gone.
    result.peakKb = ShownWindows::peakResidentKb(process.processId());
    process.kill();
    process.waitForFinished();
    return result;
}

// The same measurement for ffplay, with any window of its process accepted and a limit of 30 s;
// returns -1 if no picture appeared.
double runFfplay(const QString& file)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral("ffplay"), {"-autoexit", "-loglevel", "quiet", file});
    process.waitForStarted();
    double shown = -1;
    while (clock.elapsed() < 30000 && shown < 0) {
        for (const Shown& window : ShownWindows::of(process.processId()))
            if (showsPicture(window.id, QRect(200, 150, 600, 300)))
                shown = clock.nsecsElapsed() / 1e6;
        QTest::qWait(2);
    }
    process.kill();
    process.waitForFinished();
    return shown;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs of each side"), QStringLiteral("n"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("minutes"), QStringLiteral("Project length"), QStringLiteral("m"), QStringLiteral("10")});
    parser.process(app);
    const int runs = parser.value(QStringLiteral("runs")).toInt();
    const int minutes = parser.value(QStringLiteral("minutes")).toInt();

    QTemporaryDir dir;
    BarcodeProject project;
    BarcodeProject::Options options;
    options.screenSize = QSize(1920, 1080);
    options.canvasSize = QSize(1920, 1080);
    options.cameraSize = QSize(640, 480);
    // Widened before the multiplication, which would overflow an int from 35792 minutes on; the
    // default 10 minutes give 600000 ms.
    options.durationMs = qint64(minutes) * 60000;
    options.slices = {{0, options.durationMs, 1.0}};
    options.systemClicksMs = {1000, options.durationMs / 2};
    options.microphoneClicksMs = {2000, options.durationMs / 3};
    std::printf("making a %d-minute 1080p30 project...\n", minutes);
    std::fflush(stdout);
    if (!project.create(dir.path(), options)) {
        std::fprintf(stderr, "could not make the project\n");
        return 1;
    }
    QString screenFile;
    for (const QString& name : QDir(project.assetsDir()).entryList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Size))
        screenFile = project.assetsDir() + QLatin1Char('/') + name; // the largest is the screen
    const QString editor = QCoreApplication::applicationDirPath() + QStringLiteral("/KorvantaEditUI");

    std::vector<double> splash, frame, ffplay;
    qint64 peakKb = 0;
    // Both sides take turns within each run, so a slow change in the machine's load touches both.
    for (int i = 0; i < runs; ++i) {
        const EditorRun run = runEditor(editor, project.projectPath());
        splash.push_back(run.splashMs);
        frame.push_back(run.frameMs);
        // The highest peak of all runs is kept, not the median as for the times.
        peakKb = std::max(peakKb, run.peakKb);
        ffplay.push_back(runFfplay(screenFile));
        std::printf("run %d: editor splash %.0f ms, first frame %.0f ms; ffplay first frame %.0f ms\n", i + 1,
                    run.splashMs, run.frameMs, ffplay.back());
        std::fflush(stdout);
    }
    const double editorMedian = median(frame);
    const double ffplayMedian = median(ffplay);
    std::printf("editor first composed frame: median %.0f ms (goal <= 1500 ms)\n", editorMedian);
    std::printf("editor splash on screen: median %.0f ms (goal <= 300 ms)\n", median(splash));
    // The ratio is printed as -1 when ffplay's median is not positive, which also avoids dividing
    // by zero; 1200 ms against 400 ms gives 3.00.
    std::printf("ffplay first frame: median %.0f ms; ratio %.2f (goal <= 3)\n", ffplayMedian,
                ffplayMedian > 0 ? editorMedian / ffplayMedian : -1.0);
    std::printf("editor peak resident memory: %.1f MB\n", peakKb / 1024.0);
    return 0;
}
