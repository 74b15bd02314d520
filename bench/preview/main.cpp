// The preview engine playing a 1080p60 screen layer with a camera layer beside ffmpeg -re
// decoding the same two files: composed frames per second, frames dropped, A/V offset and the
// time from a scrub request to its frame.
#include "MeasuredChild.h"

#include "BarcodeProject.h"
#include "TimeBarcode.h"

#include "capture/PixelBuffer.h"
#include "compose/GPUFrame.h"
#include "editing/AudioPlayer.h"
#include "editing/Preview.h"
#include "project/RecordMetadata.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

qint64 nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

struct Shown {
    qint64 wallUs;
    qint64 clockSourceMs;
    qint64 barcode;
};

int argValue(const QStringList& args, const QString& name, int fallback)
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

void waitEvents(int ms)
{
    QElapsedTimer timer;
    timer.start();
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

    QTemporaryDir dir;
    BarcodeProject fixture;
    BarcodeProject::Options options;
    options.screenSize = QSize(1920, 1080);
    options.cameraSize = QSize(640, 360);
    options.canvasSize = QSize(1920, 1080);
    options.fps = fps;
    options.durationMs = qint64(seconds) * 1000 + 1000;
    options.slices = {{0, qint64(seconds) * 1000 + 1000, 1.0}};
    options.systemClicksMs.clear();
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

    Preview preview;
    QMutex mutex;
    QWaitCondition frameArrived;
    std::vector<Shown> shown;
    std::atomic<qint64> clockSourceMs{0};
    std::atomic<bool> recording{false};
    QObject::connect(&preview, &Preview::realTimeChanged, &preview, [&](qlonglong t) { clockSourceMs = t; },
                     Qt::DirectConnection);
    QObject::connect(
        &preview, &Preview::previewFrameReady, &preview,
        [&](Preview::Frame frame) {
            // Shown when it arrives: reading its barcode comes after.
            const qint64 arrivedUs = nowUs();
            if (!frame || !frame->pixelBuffer)
                return;
            const QImage image(frame->pixelBuffer->planeData(0), frame->width, frame->height,
                               frame->pixelBuffer->planeStride(0), QImage::Format_RGB32);
            const std::optional<qint64> barcode = TimeBarcode::read(image, fixture.screenRectIn(image.size()));
            QMutexLocker lock(&mutex);
            shown.push_back({arrivedUs, frame->ptsMs, barcode.value_or(-1)});
            frameArrived.wakeAll();
        },
        Qt::DirectConnection);

    PreviewConfig config;
    config.metadata = metadata;
    config.audioBackend = AudioPlayerConfig::Backend::Pumped;
    config.composeMode = cpu ? 0 : 1;
    if (!preview.init(config)) {
        std::fprintf(stderr, "preview did not start\n");
        return 1;
    }
    preview.firstPeek();
    waitEvents(500);

    // The sound device: a request of 10 ms every 10 ms, in real time; each click's onset is
    // noted with the moment its sample is handed over.
    std::vector<qint64> clickWallUs;
    std::atomic<bool> pumping{true};
    std::thread device([&] {
        std::vector<qint16> buffer(480 * 2);
        auto next = Clock::now();
        qint64 quiet = 4800;
        while (pumping) {
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
            const qint64 handedUs = nowUs();
            preview.audioPlayer()->pump(buffer.data(), 480);
            if (!recording)
                continue;
            for (int i = 0; i < 480; ++i) {
                if (std::abs(buffer[size_t(i) * 2]) > 6000) {
                    if (quiet >= 4800)
                        clickWallUs.push_back(handedUs + qint64(i) * 1000 / 48);
                    quiet = 0;
                } else {
                    ++quiet;
                }
            }
        }
    });

    preview.seekToFrameByMs(0);
    waitEvents(300);
    {
        QMutexLocker lock(&mutex);
        shown.clear();
    }
    const double cpuBefore = MeasuredChild::ownCpuSeconds();
    QElapsedTimer played;
    played.start();
    recording = true;
    preview.togglePause();
    waitEvents(seconds * 1000);
    preview.togglePause();
    recording = false;
    const double playSeconds = played.elapsed() / 1000.0;
    const double cpuPlay = MeasuredChild::ownCpuSeconds() - cpuBefore;
    waitEvents(200);

    std::vector<Shown> frames;
    {
        QMutexLocker lock(&mutex);
        frames = shown;
    }
    std::set<qint64> distinct;
    for (const Shown& s : frames)
        if (s.barcode >= 0)
            distinct.insert(s.barcode);
    const qint64 lastShown = distinct.empty() ? 0 : *distinct.rbegin();
    const qint64 expectedFrames = qint64(std::floor(double(lastShown) * fps / 1000.0)) + 1;
    const qint64 dropped = std::max<qint64>(0, expectedFrames - qint64(distinct.size()));

    // A/V: the picture on show when each click is handed to the device, against the click.
    std::vector<double> offsets;
    for (size_t k = 0; k < clickWallUs.size() && k < size_t(options.systemClicksMs.size()); ++k) {
        const Shown* last = nullptr;
        for (const Shown& s : frames)
            if (s.wallUs <= clickWallUs[k] && s.barcode >= 0)
                last = &s;
        if (last)
            offsets.push_back(double(last->barcode - options.systemClicksMs[int(k)]));
    }
    double meanOffset = 0;
    double worstOffset = 0;
    for (double o : offsets) {
        meanOffset += o / double(offsets.size());
        worstOffset = std::max(worstOffset, std::abs(o));
    }

    // Scrubbing: 100 steps across the recording, each waiting for its own frame.
    std::vector<double> seekMs;
    std::srand(7);
    for (int step = 0; step < 100; ++step) {
        const qint64 target = qint64(std::rand() % (seconds * 1000));
        {
            QMutexLocker lock(&mutex);
            shown.clear();
        }
        QElapsedTimer timer;
        timer.start();
        preview.peekFrameByMs(target);
        bool arrived = false;
        {
            // Waits without spinning: a busy core here would slow the engine it measures.
            QMutexLocker lock(&mutex);
            while (!arrived && timer.elapsed() < 2000) {
                for (const Shown& s : shown)
                    arrived = arrived || s.clockSourceMs == target;
                if (!arrived)
                    frameArrived.wait(&mutex, QDeadlineTimer(2000 - timer.elapsed()));
            }
        }
        seekMs.push_back(arrived ? double(timer.nsecsElapsed()) / 1e6 : 2000.0);
        waitEvents(40);
    }
    std::sort(seekMs.begin(), seekMs.end());
    pumping = false;
    device.join();
    preview.uninit();

    // The floor: ffmpeg decoding both files at their own rate.
    const QString assets = fixture.assetsDir();
    const QByteArray screen = QDir(assets).filePath(QStringLiteral("screen_0.mp4")).toUtf8();
    const QByteArray camera = QDir(assets).filePath(QStringLiteral("camera_0.mp4")).toUtf8();
    const QByteArray limit = QByteArray::number(seconds);
    QElapsedTimer ffmpegTimer;
    ffmpegTimer.start();
    const MeasuredChild::Result ffmpeg = MeasuredChild::run(
        {"ffmpeg", "-v", "error", "-nostdin", "-re", "-i", screen.constData(), "-re", "-i", camera.constData(), "-t",
         limit.constData(), "-map", "0:v", "-map", "1:v", "-f", "null", "-", nullptr});
    const double ffmpegSeconds = ffmpegTimer.elapsed() / 1000.0;
    const double ffmpegFps = double(seconds) * fps / ffmpegSeconds;

    const double composedFps = double(frames.size()) / playSeconds;
    const double distinctFps = double(distinct.size()) / playSeconds;
    std::printf("\npreview, %d s of 1920x1080 at %d fps with a camera layer (compositor: %s)\n", seconds, fps,
                cpu ? "CPU" : "OpenGL");
    std::printf("  composed frames      %zu in %.2f s: %.1f fps (%zu distinct source frames: %.1f fps)\n",
                frames.size(), playSeconds, composedFps, distinct.size(), distinctFps);
    std::printf("  frames dropped       %lld of %lld source frames up to %lld ms\n", (long long)dropped,
                (long long)expectedFrames, (long long)lastShown);
    std::printf("  A/V offset           mean %+.1f ms, worst %.1f ms over %zu clicks (picture minus sound)\n",
                meanOffset, worstOffset, offsets.size());
    std::printf("  seek to frame        median %.1f ms, p90 %.1f ms, worst %.1f ms over %zu scrub steps\n",
                seekMs[seekMs.size() / 2], seekMs[seekMs.size() * 9 / 10], seekMs.back(), seekMs.size());
    std::printf("  CPU                  %.1f s (%.0f%% of one core)\n", cpuPlay, 100.0 * cpuPlay / playSeconds);
    std::printf("ffmpeg -re decoding both files to null (the decode-only floor)\n");
    std::printf("  %s: %.2f s wall, %.1f s CPU, %.1f fps\n", ffmpeg.exitedCleanly ? "ok" : "FAILED", ffmpegSeconds,
                ffmpeg.cpuSeconds, ffmpegFps);
    std::printf("ratio: preview distinct fps / ffmpeg fps = %.2f; preview CPU / ffmpeg CPU = %.2f\n",
                distinctFps / ffmpegFps, ffmpeg.cpuSeconds > 0 ? cpuPlay / ffmpeg.cpuSeconds : 0.0);
    return 0;
}
