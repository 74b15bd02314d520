// Captures display 0 for a while with Korvanta's screen capture and, on the same X server,
// with `ffmpeg -f x11grab`, and prints frames per second, peak memory and CPU seconds per
// captured second for both, counting the X server's share (both ask the server to copy the
// picture into shared memory), and the ratios; the processes alone are shown too. As on a
// desktop where a video plays, a window of another process draws a moving picture over part
// of the screen all along (a quarter by default; 0 leaves the screen still).
// Then, where the headless Wayland desktop runs, the same at 30 fps on its first output through
// the ScreenCast portal (Korvanta's portal capture, as the recorder takes it there) beside
// `gst-launch-1.0 pipewiresrc always-copy=true ! video/x-raw,format=BGRx ! fakesink` on a portal
// session of its own (a copy of each frame out of PipeWire's buffer, as ours takes; the format is
// the one the compositor offers, which pipewiresrc left to itself fails to agree on here), its
// frames counted from fakesink's lines, a moving Wayland-native picture
// filling the output; sway's and the portal back-end's CPU is charged to both. --wayland runs
// that case alone.
//   bench_screen_capture [--seconds 10] [--fps 60] [--xserver-pid PID] [--moving 0.25] [--wayland]
#include "capture/CaptureExclusionRegistry.h"
#include "capture/FrameData.h"
#include "MeasuredChild.h"
#include "capture/ScreenCapture.h"
#include "WaylandCase.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
// Raw totals of one run; the rates and ratios are worked out later by print, printDropped and
// perCaptured. A run that could not be made leaves frames at zero, and the callers test that
// before they print a ratio. Timestamps are in milliseconds and are only compared within one run;
// runFfmpeg leaves them and the gap unset.
struct Result
{
    int frames = 0;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    // Kept apart from cpuSeconds so that each ratio can be given with and without it. In the
    // Wayland runs it holds the desktop's CPU instead of the X server's.
    double serverCpuSeconds = 0;
    double peakMiB = 0;
    int longestGapMs = 0;
    qint64 firstTimestamp = 0;
    qint64 lastTimestamp = 0;
};

// CPU and peak memory come from MeasuredChild, the frame count from the progress file ffmpeg
// writes, and the server's share from a reading on either side of the child's life.
Result runFfmpeg(int durationSeconds, int fps, const std::vector<pid_t>& server)
{
    Result result;
    QTemporaryDir dir;
    // argv holds bare pointers into these byte arrays, so they stay named locals that outlive the
    // run.
    const QByteArray progress = (dir.path() + QStringLiteral("/progress")).toLocal8Bit();
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray rate = QByteArray::number(fps);
    const QByteArray duration = QByteArray::number(durationSeconds);
    // The options before -i apply to the input, so -t ends the grab itself after the asked time.
    // The list must end with a null pointer.
    std::vector<const char*> argv = {"ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-progress",
                                     progress.constData(), "-f", "x11grab", "-framerate", rate.constData(),
                                     "-video_size", "1920x1080", "-t", duration.constData(), "-i",
                                     display.constData(), "-f", "null", "-", nullptr};
    const double serverBefore = MeasuredChild::processesCpuSeconds(server);
    QElapsedTimer wall;
    wall.start();
    const MeasuredChild::Result run = MeasuredChild::run(argv);
    result.wallSeconds = wall.elapsed() / 1000.0;
    result.cpuSeconds = run.cpuSeconds;
    result.peakMiB = run.peakMiB;
    result.serverCpuSeconds = MeasuredChild::processesCpuSeconds(server) - serverBefore;
    QFile file(QString::fromLocal8Bit(progress));
    if (file.open(QIODevice::ReadOnly)) {
        // ffmpeg adds a block of key=value lines at each report, so the last frame= line wins:
        // frame=60 followed by frame=120 leaves 120. If the file can't be opened, the count stays
        // zero.
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("frame="))
                result.frames = line.mid(6).toInt();
        }
    }
    return result;
}

// Captures inside this process, so its own CPU and peak are what is measured. Both the X11 and the
// Wayland case use it; server lists the processes whose CPU is charged on top.
Result runKorvanta(int durationSeconds, int fps, int screenIndex, const std::vector<pid_t>& server)
{
    Result result;
    // Created without a parent, so this function owns it and deletes it on both ways out.
    ScreenCapture* capture = ScreenCapture::create(nullptr);
    // As the record controller does: take each frame on the GUI thread and delete it.
    QObject::connect(capture, &ScreenCapture::frameCaptured, capture, [&](FrameData* frame) {
        // The queued connection runs this on the GUI thread, from the event loop below, so result
        // needs no lock.
        ++result.frames;
        if (result.lastTimestamp)
            result.longestGapMs = std::max(result.longestGapMs, int(frame->timestampMs() - result.lastTimestamp));
        else
            result.firstTimestamp = frame->timestampMs();
        // Stored after the gap is taken, so the next frame is measured against this one: 1000,
        // 1016 and 1050 give gaps of 16 and 34, and 34 is kept.
        result.lastTimestamp = frame->timestampMs();
        // The receiver owns the frame; kept frames would pile up and swell the peak being
        // measured.
        delete frame;
    }, Qt::QueuedConnection);
    capture->setCaptureFps(fps);

    // The X11 case calls this function twice in one process; without the restart the second run
    // would report the first one's peak. The baselines are read before start() so that setting up
    // the capture is paid for too.
    MeasuredChild::restartOwnPeak();
    const double cpuBefore = MeasuredChild::ownCpuSeconds();
    const double serverBefore = MeasuredChild::processesCpuSeconds(server);
    QElapsedTimer wall;
    wall.start();
    // A failed start returns zero frames, which makes the caller skip the ratios and exit with 1.
    if (!capture->start(screenIndex, QRect(), QStringLiteral("layer_1"))) {
        std::fprintf(stderr, "the capture did not start\n");
        delete capture;
        return result;
    }
    // Frames arrive as queued events, so the wait has to be an event loop; a plain sleep would
    // deliver none of them. The precise timer avoids the 5 % slack of Qt's coarse timers, half a
    // second in ten.
    QEventLoop loop;
    QTimer::singleShot(durationSeconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    capture->stop();
    // Delivers the frames still queued when the capture stopped, so they are counted and freed. It
    // must come before the capture is deleted, because Qt drops the events waiting for a destroyed
    // receiver, and the frame pointers would go with them.
    QCoreApplication::processEvents();
    result.wallSeconds = wall.elapsed() / 1000.0;
    result.cpuSeconds = MeasuredChild::ownCpuSeconds() - cpuBefore;
    result.serverCpuSeconds = MeasuredChild::processesCpuSeconds(server) - serverBefore;
    result.peakMiB = MeasuredChild::ownPeakMiB();
    delete capture;
    return result;
}

// Text, stripes and a disc that move every frame, repainted at 60 frames a second.
class MovingPicture : public QRasterWindow
{
public:
    MovingPicture()
    {
        m_clock.start();
        auto* timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this] { update(); });
        timer->start(16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The step follows the clock and not the number of paints, so a late repaint jumps ahead
        // instead of slowing the motion. After one second t is 62.
        const int t = int(m_clock.elapsed() / 16);
        const int w = width();
        const int h = height();
        // Starts up to 63 pixels left of the edge so that no gap opens there. The hue can't go
        // negative: x / 32 reaches -1 only when t is at least 32, and -23 + 32 is 9.
        for (int x = -(t % 64); x < w; x += 32)
            painter.fillRect(x, 0, 32, h, QColor::fromHsv((x / 32 * 23 + t) % 360, 160, 200));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPoint(t * 7 % w, h / 2), h / 5, h / 5);
        painter.setPen(Qt::black);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 24));
        // One line of text for each 40 pixels of height, 13 at a height of 540, each shifted 13
        // pixels from the one above so that they wrap at different times.
        for (int line = 0; line < h / 40; ++line)
            painter.drawText(10 + (t + line * 13) % 200, 40 + line * 40, QStringLiteral("frame %1 line %2").arg(t).arg(line));
    }

private:
    QElapsedTimer m_clock;
};

// The gst-launch-1.0 -v lines of fakesink's buffers: "... chain ... pts: 0:00:01.234567890 ...".
void countSinkBuffers(const QString& path, Result* result)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The search for pts starts at "chain", so an earlier match in the line is not taken.
        // Lines that lack either word are other output and are skipped.
        const int at = line.indexOf("chain");
        const int pts = line.indexOf("pts: ", at);
        if (at < 0 || pts < 0)
            continue;
        int hours = 0, minutes = 0;
        double seconds = 0;
        // Skips the five characters of "pts: ". All three numbers must parse, so a buffer without
        // a timestamp is not counted. 0:00:01.234567890 becomes 1234 ms.
        if (std::sscanf(line.constData() + pts + 5, "%d:%d:%lf", &hours, &minutes, &seconds) != 3)
            continue;
        const qint64 ms = qint64((hours * 3600 + minutes * 60 + seconds) * 1000);
        // The first buffer is told by the count, not by a zero timestamp, because a stream may
        // well begin at 0: buffers at 0 and 33 give a gap of 33.
        ++result->frames;
        if (result->frames > 1)
            result->longestGapMs = std::max(result->longestGapMs, int(ms - result->lastTimestamp));
        else
            result->firstTimestamp = ms;
        result->lastTimestamp = ms;
    }
}

// fakesink reports each buffer when silent is false, and -v makes gst-launch print those reports;
// they go to a file that is counted after the run. On a launch error the empty result goes back
// with zero frames.
Result runGstreamer(const WaylandSession& session, int durationSeconds)
{
    Result result;
    QTemporaryDir dir;
    // The directory is removed when this function returns, so the lines must be counted before
    // that.
    const QString output = dir.filePath(QStringLiteral("buffers"));
    const QByteArray outputPath = output.toLocal8Bit();
    const WaylandCase::GstRun run = WaylandCase::launchOnPortal(
        session, {"-v"}, {"always-copy=true", "!", "video/x-raw,format=BGRx", "!", "fakesink", "silent=false"},
        durationSeconds, outputPath.constData());
    if (!run.error.isEmpty())
        return result;
    result.wallSeconds = run.child.wallSeconds;
    result.cpuSeconds = run.child.cpuSeconds;
    result.peakMiB = run.child.peakMiB;
    result.serverCpuSeconds = run.desktopCpuSeconds;
    countSinkBuffers(output, &result);
    // Only a warning: the frames and figures gathered up to then are still reported.
    if (!run.child.exitedCleanly)
        std::fprintf(stderr, "gst-launch-1.0 did not end cleanly\n");
    return result;
}

void print(const char* name, const Result& r, int fps, const char* server)
{
    // A captured second is fps delivered frames, not a second of wall time, so dropped frames
    // don't make a side look cheaper: 540 frames at 60 fps are 9 seconds, and 1.8 s of CPU gives
    // 0.2 for each.
    const double captured = r.frames / double(fps);
    std::printf("%-22s frames %5d  fps %6.2f  cpu %6.3f s  cpu/captured-s %7.4f", name, r.frames,
                r.frames / r.wallSeconds, r.cpuSeconds, captured > 0 ? r.cpuSeconds / captured : 0.0);
    if (server)
        std::printf("  with %s %7.4f", server, captured > 0 ? (r.cpuSeconds + r.serverCpuSeconds) / captured : 0.0);
    std::printf("  peak %5.0f MiB\n", r.peakMiB);
}

// Frames the rate promises between the first and the last frame delivered.
void printDropped(const char* name, const Result& r, int fps)
{
    if (r.frames == 0)
        return;
    // The extra one counts the first frame itself: from 1000 to 2000 ms at 30 fps, 31 frames are
    // expected, and 29 delivered means 2 dropped. Jitter can deliver more than expected, hence the
    // floor of zero when printing. Time before the first and after the last frame is not counted.
    const int expected = int((r.lastTimestamp - r.firstTimestamp) * fps / 1000) + 1;
    std::printf("%s frames dropped: %d of %d (longest gap %d ms)\n", name, std::max(0, expected - r.frames), expected,
                r.longestGapMs);
}

// The same figure as print shows, for use in ratios. It is 0 when there are no frames, so callers
// check the divisor's frames first.
double perCaptured(const Result& r, int fps, bool server)
{
    const double captured = r.frames / double(fps);
    return captured > 0 ? (r.cpuSeconds + (server ? r.serverCpuSeconds : 0)) / captured : 0.0;
}

// Runs the captures one after another, so they don't compete for the CPU, with the same moving
// picture behind all of them. The exit code depends only on the plain Korvanta run having
// delivered frames.
int runX11Case(const QCommandLineParser& parser)
{
    const double moving = std::clamp(parser.value(QStringLiteral("moving")).toDouble(), 0.0, 1.0);
    const int durationSeconds = parser.value(QStringLiteral("seconds")).toInt();
    const int fps = parser.value(QStringLiteral("fps")).toInt();
    // A pid of 0, the default, means no server is charged: the list stays empty and the null name
    // suppresses the server columns and ratios.
    const auto serverPid = pid_t(parser.value(QStringLiteral("xserver-pid")).toInt());
    const std::vector<pid_t> server = serverPid > 0 ? std::vector<pid_t> {serverPid} : std::vector<pid_t> {};
    const char* serverName = serverPid > 0 ? "X server" : nullptr;

    std::printf("display capture, 1920x1080 at %d fps for %d s, DISPLAY=%s\n", fps, durationSeconds, qgetenv("DISPLAY").constData());
    if (server.empty())
        std::printf("no X server to charge (--xserver-pid): the ratios leave out the server's copy\n");
    // Its own process, so that neither side is charged with its drawing (the server's share
    // of it falls on both).
    QProcess picture;
    if (moving > 0) {
        // The share is one of area, so each side is scaled by its square root: 0.25 gives 960x540.
        // Very small shares are held at 64 pixels a side.
        const QSize size(std::max(64, int(1920 * std::sqrt(moving))), std::max(64, int(1080 * std::sqrt(moving))));
        picture.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--draw-moving"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
        picture.waitForStarted();
        std::printf("a moving picture of %dx%d (%.0f %% of the screen) drawn by another process\n", size.width(),
                    size.height(), 100.0 * size.width() * size.height() / (1920.0 * 1080.0));
        // Gives the other process a second to get its window up and moving, so that ffmpeg, which
        // runs first, does not start on a still screen.
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const std::string loadBefore = MeasuredChild::loadAverage();
    const Result ffmpeg = runFfmpeg(durationSeconds, fps, server);
    const Result ours = runKorvanta(durationSeconds, fps, 0, server);
    // The recorder always keeps its bar out of the picture: the same again with one window left out.
    QRasterWindow bar;
    bar.setGeometry(760, 980, 400, 60);
    bar.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Registered only around this run, so the earlier one measures capture with no window of this
    // benchmark left out. It is removed while bar still exists and its id is still its own.
    CaptureExclusionRegistry::addWindow(quint32(bar.winId()));
    const Result excluding = runKorvanta(durationSeconds, fps, 0, server);
    CaptureExclusionRegistry::removeWindow(quint32(bar.winId()));
    // The drawing process has no end of its own and runs its event loop until it is killed. With
    // --moving 0 it was never started, and both calls do nothing.
    picture.kill();
    picture.waitForFinished();
    std::printf("load average before: %s, after: %s\n", loadBefore.c_str(), MeasuredChild::loadAverage().c_str());
    print("ffmpeg -f x11grab", ffmpeg, fps, serverName);
    print("korvanta X11 capture", ours, fps, serverName);
    print("korvanta, 1 excluded", excluding, fps, serverName);
    printDropped("korvanta", ours, fps);
    if (ffmpeg.frames > 0 && ours.frames > 0) {
        std::printf("ratio korvanta/ffmpeg: fps %.3f  cpu/captured-s %.3f  peak %.3f\n",
                    (ours.frames / ours.wallSeconds) / (ffmpeg.frames / ffmpeg.wallSeconds),
                    perCaptured(ours, fps, false) / perCaptured(ffmpeg, fps, false), ours.peakMiB / ffmpeg.peakMiB);
        if (serverName)
            std::printf("ratio korvanta/ffmpeg, counting the X server: cpu/captured-s %.3f (aim: at most 0.8)\n",
                        perCaptured(ours, fps, true) / perCaptured(ffmpeg, fps, true));
        if (serverName && excluding.frames > 0)
            std::printf("ratio korvanta with 1 excluded/ffmpeg, counting the X server: cpu/captured-s %.3f\n",
                        perCaptured(excluding, fps, true) / perCaptured(ffmpeg, fps, true));
    }
    return ours.frames > 0 ? 0 : 1;
}

// The rate is fixed at 30, so --fps has no effect here. setUp fills in the stage, whose screen and
// process list are then handed to runKorvanta. Unlike the X11 case, success needs frames from both
// sides.
int runWaylandCase(const WaylandSession& session, int durationSeconds)
{
    constexpr int fps = 30;
    WaylandPicture picture(session);
    WaylandCase::Stage stage;
    if (!WaylandCase::setUp(session, picture, "display capture", fps, durationSeconds, &stage))
        return 1;
    const char* desktopName = stage.chargesDesktop() ? "desktop" : nullptr;
    const std::string loadBefore = MeasuredChild::loadAverage();
    const Result gst = runGstreamer(session, durationSeconds);
    const Result ours = runKorvanta(durationSeconds, fps, stage.screen, stage.desktop);
    // Ended only after both runs, so each had the same moving picture to capture.
    picture.end();
    std::printf("load average before: %s, after: %s\n", loadBefore.c_str(), MeasuredChild::loadAverage().c_str());
    print("gst pipewiresrc", gst, fps, desktopName);
    print("korvanta portal", ours, fps, desktopName);
    printDropped("gst", gst, fps);
    printDropped("korvanta", ours, fps);
    if (gst.frames > 0 && ours.frames > 0) {
        std::printf("ratio korvanta/gst: fps %.3f  cpu/captured-s %.3f (aim: at most 0.8)  peak %.3f\n",
                    (ours.frames / ours.wallSeconds) / (gst.frames / gst.wallSeconds),
                    perCaptured(ours, fps, false) / perCaptured(gst, fps, false), ours.peakMiB / gst.peakMiB);
        if (desktopName)
            std::printf("ratio korvanta/gst, counting sway and the portal back-end: cpu/captured-s %.3f\n",
                        perCaptured(ours, fps, true) / perCaptured(gst, fps, true));
    }
    return ours.frames > 0 && gst.frames > 0 ? 0 : 1;
}
}

int main(int argc, char** argv)
{
    const WaylandSession session;
    // Settled before QGuiApplication is constructed, because Qt picks its platform at that point
    // and can't change it afterwards.
    const WaylandCase::Mode mode = WaylandCase::enterIfAsked(session, argc, argv);
    if (mode == WaylandCase::Mode::Failed)
        return 1;
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("capture time"), QStringLiteral("s"), QStringLiteral("10")});
    parser.addOption({QStringLiteral("fps"), QStringLiteral("frame rate"), QStringLiteral("n"), QStringLiteral("60")});
    parser.addOption({QStringLiteral("xserver-pid"), QStringLiteral("X server to charge"), QStringLiteral("pid"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("moving"), QStringLiteral("share of the screen that moves"), QStringLiteral("fraction"), QStringLiteral("0.25")});
    parser.addOption({QStringLiteral("draw-moving"), QStringLiteral("(the moving picture's own process)"), QStringLiteral("WxH")});
    parser.addOption({QStringLiteral("wayland"), QStringLiteral("only the case on the Wayland desktop")});
    parser.process(app);
    // Must be tested before the benchmark cases: runX11Case starts this same program with
    // --draw-moving, and the child would otherwise run the benchmark and start further children.
    if (parser.isSet(QStringLiteral("draw-moving"))) {
        const QStringList size = parser.value(QStringLiteral("draw-moving")).split(QLatin1Char('x'));
        MovingPicture picture;
        picture.setFlag(Qt::FramelessWindowHint);
        picture.setGeometry(100, 100, size.value(0).toInt(), size.value(1).toInt());
        picture.show();
        return app.exec();
    }
    if (mode == WaylandCase::Mode::Wayland)
        return runWaylandCase(session, parser.value(QStringLiteral("seconds")).toInt());
    const int x11 = runX11Case(parser);
    // This process's Qt application already exists, so the Wayland case gets a process of its own.
    // It runs even when the X11 case failed, but the X11 failure then decides the exit code.
    const int ownWayland = WaylandCase::runInChild({QStringLiteral("--seconds"), parser.value(QStringLiteral("seconds"))});
    return x11 != 0 ? x11 : ownWayland;
}
