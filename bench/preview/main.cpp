// The preview engine playing a 1080p60 screen layer with a camera layer through the sound
// server, beside ffmpeg decoding the same two files with as many threads: frames per second
// and frames dropped, CPU per frame and peak memory on both sides, the offset of the heard
// sound from the picture (the output's latency included) and the time from a scrub request to
// its frame. --load N runs N busy processes beside both.
#include "BusyLoad.h"
#include "MeasuredChild.h"

#include "BarcodeProject.h"
#include "SinkListener.h"
#include "TimeBarcode.h"

#include "capture/PixelBuffer.h"
#include "compose/GPUFrame.h"
#include "editing/AudioPlayer.h"
#include "editing/Preview.h"
#include "project/RecordMetadata.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

namespace {

// Builds a barcoded test recording, plays it through the preview engine, then scrubs it, and last
// runs ffmpeg on the same media, printing both sides' figures. A slot on the engine's frame signal
// adds one record per frame to a list under a mutex, and the later stages work from those records.
// Playback is copied out of the list before scrubbing clears and reuses it. The barcode in a
// picture tells which source moment it shows, which gives the drop count and pairs each heard
// click with its picture.
struct Shown {
    qint64 wallMs; // QDateTime's, as the heard sound's
    qint64 clockSourceMs;
    qint64 barcode;
};

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    // Keeps the first three space-separated fields, so "0.52 0.40 0.31 2/812 4711" becomes "0.52
    // 0.40 0.31".
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

int argValue(const QStringList& args, const QString& name, int fallback)
{
    const int i = args.indexOf(name);
    // The fallback serves a missing flag or one that ends the line. A value that is not a number
    // becomes 0, not the fallback.
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

void waitEvents(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // Keeps this thread's events running while time passes. A round can overrun by a few
    // milliseconds, and zero or a negative time returns at once.
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = argValue(args, QStringLiteral("--seconds"), 30);
    const int fps = argValue(args, QStringLiteral("--fps"), 60);
    const bool cpu = args.contains(QStringLiteral("--cpu"));
    const int load = argValue(args, QStringLiteral("--load"), 0);

    QTemporaryDir dir;
    BarcodeProject fixture;
    BarcodeProject::Options options;
    options.screenSize = QSize(1920, 1080);
    options.cameraSize = QSize(640, 360);
    options.canvasSize = QSize(1920, 1080);
    options.fps = fps;
    // One second longer than is played, so 30 s of playback runs on 31000 ms of media and stops
    // short of its end.
    options.durationMs = qint64(seconds) * 1000 + 1000;
    options.slices = {{0, qint64(seconds) * 1000 + 1000, 1.0}};
    options.systemClicksMs.clear();
    // With 30 s this gives 500, 1500, up to 29500: 30 clicks. The matching of heard clicks further
    // down relies on this same 500 + 1000 n pattern.
    for (qint64 t = 500; t < qint64(seconds) * 1000; t += 1000)
        options.systemClicksMs.append(t);
    options.microphoneClicksMs.clear();
    std::printf("making the fixture: %d s of %dx%d at %d fps with a %dx%d camera...\n", seconds + 1,
                options.screenSize.width(), options.screenSize.height(), fps, options.cameraSize.width(),
                options.cameraSize.height());
    std::fflush(stdout);
    if (!fixture.create(dir.path(), options)) {
        std::fprintf(stderr, "fixture failed\n");
        return 1;
    }
    auto metadata = QSharedPointer<RecordMetadata>::create();
    if (!metadata->load(fixture.projectPath()))
        return 1;
    // Started only once the fixture is made, and stopped after ffmpeg has run, so that both sides
    // are measured under the same load.
    std::vector<pid_t> busy = BusyLoad::start(load);
    const QByteArray loadBefore = loadAverage();
    SinkListener listener(QStringLiteral("Korvanta"));
    if (!listener.start()) {
        std::fprintf(stderr, "no sound from the sound server's monitor\n");
        return 1;
    }

    Preview preview;
    // The connection is direct, so the slot runs in whichever thread emits the frame; the mutex
    // guards the list it shares with this thread.
    QMutex mutex;
    QWaitCondition frameArrived;
    std::vector<Shown> shown;
    QObject::connect(
        &preview, &Preview::previewFrameReady, &preview,
        [&](Preview::Frame frame) {
            // Shown when it arrives: reading its barcode comes after.
            const qint64 arrivedMs = QDateTime::currentMSecsSinceEpoch();
            if (!frame || !frame->pixelBuffer)
                return;
            // This QImage wraps the plane's memory without copying it, so it may be used only
            // while the frame is held, as it is until the slot returns.
            const QImage image(frame->pixelBuffer->planeData(0), frame->width, frame->height,
                               frame->pixelBuffer->planeStride(0), QImage::Format_RGB32);
            const std::optional<qint64> barcode = TimeBarcode::read(image, fixture.screenRectIn(image.size()));
            QMutexLocker lock(&mutex);
            // A picture whose barcode can't be read is kept with -1: it counts as a composed frame
            // but not as a distinct source frame, nor in the sound matching.
            shown.push_back({arrivedMs, frame->ptsMs, barcode.value_or(-1)});
            frameArrived.wakeAll();
        },
        Qt::DirectConnection);

    PreviewConfig config;
    config.metadata = metadata;
    config.audioBackend = AudioPlayerConfig::Backend::System;
    config.composeMode = cpu ? 0 : 1;
    // Comes after the fixture is made and before the engine starts, so that making the fixture
    // stays out of the peak read after scrubbing.
    MeasuredChild::restartOwnPeak();
    if (!preview.init(config)) {
        std::fprintf(stderr, "preview did not start\n");
        return 1;
    }
    preview.firstPeek();
    waitEvents(500);

    preview.seekToFrameByMs(0);
    waitEvents(300);
    {
        QMutexLocker lock(&mutex);
        // Drops the pictures from the first peek and the seek to 0, which would otherwise count as
        // played frames.
        shown.clear();
    }
    const double cpuBefore = MeasuredChild::ownCpuSeconds();
    QElapsedTimer played;
    played.start();
    preview.togglePause();
    while (played.elapsed() < qint64(seconds) * 1000) {
        listener.noteLatencies();
        // The last wait is cut to the time left: at 29800 ms of 30000 it lasts 200 ms instead of
        // 500.
        waitEvents(int(std::min<qint64>(500, qint64(seconds) * 1000 - played.elapsed())));
    }
    preview.togglePause();
    // The time really taken, not the time asked for, is the divisor for the frame rates and the
    // CPU share.
    const double playSeconds = played.elapsed() / 1000.0;
    const double cpuPlay = MeasuredChild::ownCpuSeconds() - cpuBefore;
    waitEvents(200);

    std::vector<Shown> frames;
    {
        QMutexLocker lock(&mutex);
        // Copied under the lock, so the analysis below can read it, and keep pointers into it,
        // without locking.
        frames = shown;
    }
    // A set counts a source frame shown several times once, and its order puts the latest barcode
    // last.
    std::set<qint64> distinct;
    for (const Shown& s : frames)
        if (s.barcode >= 0)
            distinct.insert(s.barcode);
    const qint64 lastShown = distinct.empty() ? 0 : *distinct.rbegin();
    // Frame 0 counts too: a last barcode of 1000 ms at 60 fps means 60 + 1 = 61 source frames due.
    // Frames after the last one shown are not counted as dropped.
    const qint64 expectedFrames = qint64(std::floor(double(lastShown) * fps / 1000.0)) + 1;
    const qint64 dropped = std::max<qint64>(0, expectedFrames - qint64(distinct.size()));

    // A/V: when the click's own picture came against when the click was heard, to the
    // millisecond (the picture on show when it was heard says which click it was).
    const QList<double> heard = listener.stop();
    std::vector<double> offsets;
    // Frames are in order of arrival, so the inner loop ends on the latest readable picture that
    // had come by the time of the click.
    for (double at : heard) {
        const Shown* last = nullptr;
        for (const Shown& s : frames)
            if (double(s.wallMs) <= at && s.barcode >= 0)
                last = &s;
        if (!last)
            continue;
        // The fixture clicks at 500 ms and every second after.
        const qint64 click = 500 + 1000 * qint64(std::lround(double(last->barcode - 500) / 1000.0));
        // Rounds to the nearest click and refuses doubtful ones: barcode 1516 belongs to click
        // 1500, 16 ms away, while 1950 also rounds to 1500 but is 450 ms away and is skipped.
        if (std::abs(last->barcode - click) >= 400)
            continue;
        // Takes the first picture within one frame interval of the click. At 60 fps, 1000 / 60 is
        // 16 in whole numbers, so click 1500 accepts barcodes 1500 to 1516. If none was shown, the
        // click adds no offset.
        const auto own = std::find_if(frames.begin(), frames.end(), [&](const Shown& s) {
            return s.barcode >= click && s.barcode < click + 1000 / fps + 1;
        });
        if (own != frames.end())
            offsets.push_back(double(own->wallMs) - at);
    }
    double meanOffset = 0;
    double worstMiddleOffset = 0;
    for (double o : offsets) {
        meanOffset += o / double(offsets.size());
        // Half a frame interval, 8.3 ms at 60 fps, moves the offset from the picture's arrival to
        // the middle of its showing. Negative offsets mean the picture came first, so -8.3 ms
        // scores about 0.
        worstMiddleOffset = std::max(worstMiddleOffset, std::abs(o + 500.0 / fps));
    }
    const QList<double> bufferLatencies = listener.bufferLatencies();
    const QList<double> sinkLatencies = listener.sinkLatencies();
    double serverLatency = 0;
    // The two lists are read in pairs, so the sink's must be at least as long as the buffer's. An
    // empty list leaves the latency at 0.
    for (qsizetype i = 0; i < bufferLatencies.size(); ++i)
        serverLatency += (bufferLatencies[i] + sinkLatencies[i]) / double(bufferLatencies.size());

    // Scrubbing: 100 steps across the recording, each waiting for its own frame.
    std::vector<double> seekMs;
    // A fixed seed repeats the same scrub targets from run to run, so that results can be
    // compared.
    std::srand(7);
    for (int step = 0; step < 100; ++step) {
        const qint64 target = qint64(std::rand() % (seconds * 1000));
        {
            QMutexLocker lock(&mutex);
            // Removes old frames, which could match the new target. The lock is released before
            // the peek because the slot takes the same mutex.
            shown.clear();
        }
        QElapsedTimer timer;
        timer.start();
        preview.peekFrameByMs(target);
        bool arrived = false;
        {
            // Waits without spinning: a busy core here would slow the engine it measures.
            QMutexLocker lock(&mutex);
            // The list is searched before waiting, so a frame that came right after the request is
            // not missed. The wait gives up the mutex so the slot can add frames, and runs no
            // events here. Only a frame stamped exactly with the target ends the step, so
            // leftovers of an earlier one don't count.
            while (!arrived && timer.elapsed() < 2000) {
                for (const Shown& s : shown)
                    arrived = arrived || s.clockSourceMs == target;
                if (!arrived)
                    frameArrived.wait(&mutex, QDeadlineTimer(2000 - timer.elapsed()));
            }
        }
        // A step that timed out is entered as 2000 ms, so it weighs on the percentiles instead of
        // vanishing.
        seekMs.push_back(arrived ? double(timer.nsecsElapsed()) / 1e6 : 2000.0);
        waitEvents(40);
    }
    std::sort(seekMs.begin(), seekMs.end());
    // Read before the engine is shut down and before ffmpeg starts.
    const double peakMb = MeasuredChild::ownPeakMiB();
    preview.uninit();

    // ffmpeg decoding both files, each with as many threads as a playback decoder.
    const QString assets = fixture.assetsDir();
    // These byte arrays are named variables because the argument list below holds bare pointers
    // into them, which must stay valid during the run.
    const QByteArray screen = QDir(assets).filePath(QStringLiteral("screen_0.mp4")).toUtf8();
    const QByteArray camera = QDir(assets).filePath(QStringLiteral("camera_0.mp4")).toUtf8();
    const QByteArray limit = QByteArray::number(seconds);
    QElapsedTimer ffmpegTimer;
    ffmpegTimer.start();
    // The thread option stands before each input because ffmpeg applies it to the input that
    // follows. The null pointer ends the argument list.
    const MeasuredChild::Result ffmpeg = MeasuredChild::run(
        {"ffmpeg", "-v", "error", "-nostdin", "-threads", "4", "-i", screen.constData(), "-threads", "4", "-i",
         camera.constData(), "-t", limit.constData(), "-map", "0:v", "-map", "1:v", "-f", "null", "-", nullptr});
    const double ffmpegSeconds = ffmpegTimer.elapsed() / 1000.0;
    // Counts screen frames only, 1800 for 30 s at 60 fps, so the camera's decoding is charged to
    // them, much as the preview's figure is per composed frame.
    const double ffmpegFrames = double(seconds) * fps;
    const QByteArray loadAfter = loadAverage();
    BusyLoad::stop(busy);

    const double composedFps = double(frames.size()) / playSeconds;
    const double distinctFps = double(distinct.size()) / playSeconds;
    // For example, 9 s of CPU over 1800 composed frames is 5 ms each; with no frames the figure is
    // 0.
    const double cpuPerFrameMs = frames.empty() ? 0.0 : 1000.0 * cpuPlay / double(frames.size());
    const double ffmpegCpuPerFrameMs = 1000.0 * ffmpeg.cpuSeconds / ffmpegFrames;
    std::printf("\npreview, %d s of 1920x1080 at %d fps with a camera layer (compositor: %s), %d busy processes "
                "beside it, load average %s before, %s after\n",
                seconds, fps, cpu ? "CPU" : "OpenGL", load, loadBefore.constData(), loadAfter.constData());
    std::printf("  composed frames      %zu in %.2f s: %.1f fps (%zu distinct source frames: %.1f fps)\n",
                frames.size(), playSeconds, composedFps, distinct.size(), distinctFps);
    std::printf("  frames dropped       %lld of %lld source frames up to %lld ms\n", (long long)dropped,
                (long long)expectedFrames, (long long)lastShown);
    // The nearest picture is shown: the click's own stands from half a frame interval before
    // its stamp to half after, so the middle of its showing is what is in step with the sound.
    const double halfFrameMs = 500.0 / fps;
    std::printf("  heard A/V offset     mean %+.1f ms, worst %.1f ms over %zu clicks (the middle of the click's "
                "picture minus the heard click; the picture comes %.1f ms before its middle, %+.1f ms; "
                "the server reports %.1f ms of output latency)\n",
                meanOffset + halfFrameMs, worstMiddleOffset, offsets.size(), halfFrameMs, meanOffset, serverLatency);
    // On the sorted 100 steps these are entries 50, 90 and the last.
    std::printf("  seek to frame        median %.1f ms, p90 %.1f ms, worst %.1f ms over %zu scrub steps\n",
                seekMs[seekMs.size() / 2], seekMs[seekMs.size() * 9 / 10], seekMs.back(), seekMs.size());
    std::printf("  CPU                  %.1f s (%.0f%% of one core), %.2f ms per composed frame\n", cpuPlay,
                100.0 * cpuPlay / playSeconds, cpuPerFrameMs);
    std::printf("  peak memory          %.0f MB\n", peakMb);
    std::printf("ffmpeg decoding both files to null, 4 threads each\n");
    std::printf("  %s: %.2f s wall, %.1f s CPU, %.2f ms per frame, peak memory %.0f MB\n",
                ffmpeg.exitedCleanly ? "ok" : "FAILED", ffmpegSeconds, ffmpeg.cpuSeconds, ffmpegCpuPerFrameMs,
                ffmpeg.peakMiB);
    // Below 1 the preview used less than ffmpeg. A ratio prints as 0.00 when ffmpeg's own figure
    // is not above zero.
    std::printf("ratio: CPU per frame %.2f, peak memory %.2f (preview / ffmpeg)\n",
                ffmpegCpuPerFrameMs > 0 ? cpuPerFrameMs / ffmpegCpuPerFrameMs : 0.0,
                ffmpeg.peakMiB > 0 ? peakMb / ffmpeg.peakMiB : 0.0);
    return 0;
}
