// Recorder start-up benchmark. From starting Korvanta to its main window mapped: 5 cold starts,
// each in a fresh home (a first start), and 5 warm starts in a home that has started once;
// beside a bare Qt Quick window of the same size started the same way. From the countdown's end
// to the first frame the engine records: a window in the recorded area paints the wall clock as
// a barcode, so the first frame of the recorded video tells when it was drawn; beside ffmpeg's
// x11grab from its start to its first frame. And the idle recorder's peak resident memory.
//   bench_recorder_start [--runs 5]
//   bench_recorder_start --peer-window   (the bare window; the benchmark starts it itself)
#include "ShownWindows.h"
#include "TimeBarcode.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QRasterWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using ShownWindows::median;

// Where the clock lies on the first monitor: clear of the main window, the picking window's
// start button in the middle and the recording bar at the bottom right.
const QRect kClock(1400, 100, 400, 400);

qint64 wallMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The wall clock's milliseconds as a barcode, painted again every few milliseconds, above the
// recorder's windows.
class ClockWindow : public QRasterWindow
{
public:
    ClockWindow()
    {
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        setGeometry(kClock);
        m_timer.setInterval(4);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { update(); });
        m_timer.start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QImage image(size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        TimeBarcode::paint(image.bits(), image.width(), image.height(), int(image.bytesPerLine()),
                           wallMs() & TimeBarcode::kMaxMs);
        QPainter(this).drawImage(0, 0, image);
    }

private:
    QTimer m_timer;
};

// The time a barcode names, as an offset from a wall-clock moment (the code wraps).
qint64 sinceMoment(qint64 code, qint64 momentMs)
{
    const qint64 span = TimeBarcode::kMaxMs + 1;
    qint64 d = (code - (momentMs & TimeBarcode::kMaxMs)) % span;
    if (d < 0)
        d += span;
    return d >= span / 2 ? d - span : d;
}

// The first of the pictures whose barcode reads: its index and code; -1 when none reads.
std::pair<int, qint64> firstCode(const QString& folder)
{
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    for (int i = 0; i < files.size(); ++i) {
        const QImage image(folder + QLatin1Char('/') + files.at(i));
        if (const auto code = TimeBarcode::read(image, QRectF(QPointF(0, 0), image.size())))
            return {i, *code};
    }
    return {-1, 0};
}

QProcessEnvironment homeEnvironment(const QString& home)
{
    for (const char* folder : {"config", "cache", "data", "state", "runtime", "Videos"})
        QDir().mkpath(home + QLatin1Char('/') + QLatin1String(folder));
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    return environment;
}

struct Started
{
    std::unique_ptr<QProcess> process;
    double mappedMs = -1;
};

// Starts the program and waits for its shown window of that exact name that is more than an
// icon (the tray's icon window carries the program's name too).
Started startUntilMapped(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                         const QString& name)
{
    Started started;
    started.process = std::make_unique<QProcess>();
    started.process->setProcessEnvironment(environment);
    started.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    started.process->start(program, arguments);
    if (!started.process->waitForStarted(10000))
        return started;
    const QString pattern = QLatin1Char('^') + name + QLatin1Char('$');
    while (clock.elapsed() < 30000 && started.mappedMs < 0) {
        for (const ShownWindows::Shown& window : ShownWindows::of(started.process->processId(), pattern))
            if (ShownWindows::width(window) > 64)
                started.mappedMs = clock.nsecsElapsed() / 1e6;
        QTest::qWait(1);
    }
    return started;
}

void end(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

struct StartRun
{
    double mappedMs = -1;
    qint64 idlePeakKb = -1;
};

StartRun startRecorder(const QString& program, const QString& home)
{
    StartRun run;
    Started started = startUntilMapped(program, {}, homeEnvironment(home), QStringLiteral("Korvanta"));
    run.mappedMs = started.mappedMs;
    QTest::qWait(3000); // idle
    run.idlePeakKb = ShownWindows::peakResidentKb(started.process->processId());
    end(*started.process);
    return run;
}

double startPeer(const QString& home)
{
    Started started = startUntilMapped(QCoreApplication::applicationFilePath(), {QStringLiteral("--peer-window")},
                                       homeEnvironment(home), QStringLiteral("Korvanta peer"));
    end(*started.process);
    return started.mappedMs;
}

QRect geometryOf(WId window)
{
    const QString shell = ShownWindows::tool(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", QString::number(window)});
    const auto field = [&](const QString& name) {
        return shell.section(name + QLatin1Char('='), 1).section(QLatin1Char('\n'), 0, 0).toInt();
    };
    return QRect(field(QStringLiteral("X")), field(QStringLiteral("Y")), field(QStringLiteral("WIDTH")),
                 field(QStringLiteral("HEIGHT")));
}

void click(const QPoint& at, int button = 1)
{
    ShownWindows::tool(QStringLiteral("xdotool"), {"mousemove", QString::number(at.x()), QString::number(at.y()),
                                                   "sleep", "0.3", "click", QString::number(button)});
}

// Waits for the window to be unmapped or destroyed; the wall clock then, -1 when it was gone
// before the wait began or did not go in time.
qint64 wallMsWhenGone(WId window, int timeoutMs)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return -1;
    }
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, xcb_window_t(window), XCB_CW_EVENT_MASK, &mask);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, xcb_window_t(window)), nullptr);
    const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    qint64 gone = -1;
    QElapsedTimer clock;
    clock.start();
    while (mapped && gone < 0 && clock.elapsed() < timeoutMs) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY)
                gone = wallMs();
            free(event);
        }
        if (gone < 0)
            QTest::qWait(1);
    }
    xcb_disconnect(connection);
    return gone;
}

QString newestProject(const QString& folder)
{
    QString newest;
    QDateTime newestTime;
    QDirIterator it(folder, {QStringLiteral("*.korvanta")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (newest.isEmpty() || info.lastModified() > newestTime) {
            newest = info.filePath();
            newestTime = info.lastModified();
        }
    }
    return newest;
}

struct FirstFrame
{
    double ms = -1;
    int index = -1;
};

// The region of the first frames of a video, as pictures in that folder.
bool extractClock(const QString& video, const QString& folder)
{
    QDir().mkpath(folder);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-i", video, "-vf",
                  QStringLiteral("crop=%1:%2:%3:%4").arg(kClock.width()).arg(kClock.height()).arg(kClock.x()).arg(kClock.y()),
                  "-frames:v", "10", folder + QStringLiteral("/f%02d.png")});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// A recording of the first display with countdown 3: from the countdown window's going to the
// first recorded frame.
FirstFrame countdownToFirstFrame(const QString& program, const QString& home, const QString& work)
{
    FirstFrame result;
    const QProcessEnvironment environment = homeEnvironment(home);
    {
        QSettings settings(home + QStringLiteral("/config/Pendral/Korvanta/KorvantaSettings.ini"), QSettings::IniFormat);
        settings.setValue("Record/recordingCountdown", 3);
        settings.setValue("Record/outputDir", home + QStringLiteral("/Videos/bench"));
    }
    Started started = startUntilMapped(program, {}, environment, QStringLiteral("Korvanta"));
    if (started.mappedMs < 0)
        return result;
    const qint64 pid = started.process->processId();
    QTest::qWait(1500);
    QRect main;
    for (const ShownWindows::Shown& window : ShownWindows::of(pid, QStringLiteral("^Korvanta$")))
        if (ShownWindows::width(window) > 64)
            main = geometryOf(window.id);
    // "Display", then the first monitor's start button under its name in the middle.
    click(main.topLeft() + QPoint(20 + (680 - 306) / 2 + 43, 20 + 48 + 10 + 34));
    QTest::qWait(1200);
    click(QPoint(960, 553));
    // The countdown covers the display.
    WId countdown = 0;
    QElapsedTimer clock;
    clock.start();
    while (!countdown && clock.elapsed() < 5000) {
        for (const ShownWindows::Shown& window : ShownWindows::of(pid))
            if (ShownWindows::width(window) >= 1900
                && ShownWindows::tool(QStringLiteral("xdotool"), {"getwindowname", QString::number(window.id)})
                       != QStringLiteral("PendralExcludeWnd"))
                countdown = window.id;
        QTest::qWait(20);
    }
    const qint64 endMs = countdown ? wallMsWhenGone(countdown, 10000) : -1;
    QTest::qWait(1500);
    // "Exit" from the tray icon's menu saves the recording.
    for (const ShownWindows::Shown& window : ShownWindows::of(pid)) {
        const int w = ShownWindows::width(window);
        if (w >= 8 && w <= 64) {
            ShownWindows::tool(QStringLiteral("xdotool"), {"mousemove", "--window", QString::number(window.id), "8", "8",
                                                           "click", "3", "sleep", "0.8", "key", "Up", "key", "Return"});
            break;
        }
    }
    if (!started.process->waitForFinished(30000))
        end(*started.process);
    const QString project = newestProject(home + QStringLiteral("/Videos/bench"));
    const QJsonObject videos = QJsonDocument::fromJson([&] {
        QFile file(project);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }()).object().value(QStringLiteral("layerVideoPaths")).toObject();
    if (endMs < 0 || videos.isEmpty() || !extractClock(videos.begin().value().toString(), work))
        return result;
    const auto [index, code] = firstCode(work);
    if (index >= 0) {
        result.ms = double(sinceMoment(code, endMs));
        result.index = index;
    }
    return result;
}

// ffmpeg's x11grab of the clock's area: from its start to its first frame.
FirstFrame ffmpegFirstFrame(const QString& folder)
{
    FirstFrame result;
    QDir().mkpath(folder);
    QProcess ffmpeg;
    const qint64 startMs = wallMs();
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-f", "x11grab", "-framerate", "30", "-video_size",
                  QStringLiteral("%1x%2").arg(kClock.width()).arg(kClock.height()), "-i",
                  QStringLiteral("%1+%2,%3").arg(qEnvironmentVariable("DISPLAY")).arg(kClock.x()).arg(kClock.y()),
                  "-frames:v", "3", folder + QStringLiteral("/f%02d.png")});
    while (ffmpeg.state() != QProcess::NotRunning)
        QTest::qWait(5); // the clock keeps painting
    const auto [index, code] = firstCode(folder);
    if (index >= 0) {
        result.ms = double(sinceMoment(code, startMs));
        result.index = index;
    }
    return result;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QString();
}

int peerWindow(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { visible: true; width: 720; height: 274; title: \"Korvanta peer\" }");
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--peer-window") == 0)
            return peerWindow(argc, argv);

    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs of each kind"), QStringLiteral("n"), QStringLiteral("5")});
    parser.process(app);
    const int runs = parser.value(QStringLiteral("runs")).toInt();
    const QString recorder = QCoreApplication::applicationDirPath() + QStringLiteral("/Korvanta");
    QTemporaryDir dir;

    std::vector<double> cold, warm, peer, countdown, ffmpeg;
    qint64 peakKb = 0;
    for (int i = 0; i < runs; ++i) {
        const StartRun run = startRecorder(recorder, dir.filePath(QStringLiteral("cold%1").arg(i)));
        cold.push_back(run.mappedMs);
        peakKb = std::max(peakKb, run.idlePeakKb);
        peer.push_back(startPeer(dir.filePath(QStringLiteral("peer%1").arg(i))));
        std::printf("cold start %d: %.0f ms (bare Qt Quick window %.0f ms), idle peak %.1f MB\n", i + 1, run.mappedMs,
                    peer.back(), run.idlePeakKb / 1024.0);
        std::fflush(stdout);
    }
    const QString warmHome = dir.filePath(QStringLiteral("warm"));
    startRecorder(recorder, warmHome); // the first start of this home, not counted
    for (int i = 0; i < runs; ++i) {
        const StartRun run = startRecorder(recorder, warmHome);
        warm.push_back(run.mappedMs);
        peakKb = std::max(peakKb, run.idlePeakKb);
        std::printf("warm start %d: %.0f ms, idle peak %.1f MB\n", i + 1, run.mappedMs, run.idlePeakKb / 1024.0);
        std::fflush(stdout);
    }

    ClockWindow clockWindow;
    clockWindow.show();
    QTest::qWait(500);
    for (int i = 0; i < runs; ++i) {
        const FirstFrame ours = countdownToFirstFrame(recorder, warmHome, dir.filePath(QStringLiteral("frames%1").arg(i)));
        const FirstFrame theirs = ffmpegFirstFrame(dir.filePath(QStringLiteral("ffmpeg%1").arg(i)));
        countdown.push_back(ours.ms);
        ffmpeg.push_back(theirs.ms);
        std::printf("countdown's end to first frame %d: %.0f ms (frame %d with the clock); ffmpeg start to first "
                    "frame %.0f ms\n", i + 1, ours.ms, ours.index + 1, theirs.ms);
        std::fflush(stdout);
    }

    const double peerMedian = median(peer);
    const double ffmpegMedian = median(ffmpeg);
    std::printf("main window mapped, cold: median %.0f ms (aim <= 800 ms); bare window median %.0f ms, ratio %.2f\n",
                median(cold), peerMedian, peerMedian > 0 ? median(cold) / peerMedian : -1.0);
    std::printf("main window mapped, warm: median %.0f ms (aim <= 800 ms); ratio to the bare window %.2f\n",
                median(warm), peerMedian > 0 ? median(warm) / peerMedian : -1.0);
    std::printf("countdown's end to the first recorded frame: median %.0f ms (aim <= 150 ms); ffmpeg x11grab "
                "start to first frame median %.0f ms, ratio %.2f\n",
                median(countdown), ffmpegMedian, ffmpegMedian > 0 ? median(countdown) / ffmpegMedian : -1.0);
    std::printf("idle recorder peak resident memory: %.1f MB\n", peakKb / 1024.0);
    std::printf("load average: %s\n", qPrintable(loadAverage()));
    return 0;
}
