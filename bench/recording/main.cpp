// Records the 1920x1080 display 0 at 30 fps with system sound and microphone for a while,
// once through KorvantaEngine and once with
//   ffmpeg -f x11grab -framerate 30 -video_size 1920x1080 -i $DISPLAY -f pulse -i <monitor>
//          -f pulse -i <source> -map 0 -map 1 -map 2 -c:v libx264 -preset ultrafast
//          -tune zerolatency -pix_fmt yuv420p -b:v 30M -g 30 -bf 0 -threads <ours> -c:a aac out.mp4
// (the picture as ours encodes it: 4:2:0, the same rate, key frames and x264 threads) on the
// same servers, and prints CPU seconds per recorded second of each, their ratio, peak memory,
// and the frames each dropped against 30 a second of recorded time; and, while ours records,
// the share of a core its GUI thread takes beside the whole process's. A moving test picture fills
// the display and a tone plays on the sink in both runs; their players are not charged.
// Then, where the headless Wayland desktop runs, a recording of its first output with a moving
// Wayland-native picture through the ScreenCast portal (the engine's portal capture, as the
// recorder takes it there), without sound, beside GStreamer on a portal session of its own:
//   gst-launch-1.0 -e pipewiresrc fd=<remote> path=<node> ! video/x-raw,format=BGRx ! videoconvert
//          ! video/x-raw,format=I420
//          ! x264enc <our encoder's settings> ! video/x-h264,profile=high ! mp4mux ! filesink
// with CPU per recorded second of both, counting sway's and the portal back-end's too, and the
// frames each file holds against 30 a second. --wayland runs that case alone.
//   bench_recording [--seconds 10] [--monitor korvanta_null.monitor] [--source korvanta_sine] [--wayland]
#include "recording/KorvantaEngine.h"
#include "recording/VideoEncoder.h"
#include "MeasuredChild.h"
#include "WaylandCase.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kFps = 30;

struct Result
{
    bool ok = false;
    double recordedSeconds = 0;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    double peakMiB = 0;
    qint64 frames = 0;
    QString videoPath;
    // From the end of the start to just before the stop: the process's and the GUI thread's
    // CPU seconds.
    double recordingWallSeconds = 0;
    double recordingCpuSeconds = 0;
    double recordingGuiSeconds = 0;
    // On the Wayland desktop: sway's and the portal back-end's CPU seconds meanwhile, and the
    // longest time between two frames of the file.
    double desktopCpuSeconds = 0;
    int longestGapMs = 0;

    double cpuPerRecordedSecond() const { return recordedSeconds > 0 ? cpuSeconds / recordedSeconds : 0; }
    double cpuMsPerFrame() const { return frames > 0 ? cpuSeconds * 1000 / frames : 0; }
    qint64 dropped() const { return std::max<qint64>(0, qint64(recordedSeconds * kFps + 0.5) - frames); }
};

// Frames of the first video stream, counted by decoding, and the file's duration in seconds.
bool probeVideo(const QString& path, qint64* frames, double* durationSeconds)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                 QStringLiteral("-count_frames"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=nb_read_frames:format=duration"), QStringLiteral("-of"), QStringLiteral("json"),
                 path});
    if (!probe.waitForFinished(120000) || probe.exitCode() != 0)
        return false;
    const QJsonObject json = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    const QJsonArray streams = json.value(QStringLiteral("streams")).toArray();
    if (streams.isEmpty())
        return false;
    *frames = streams.first().toObject().value(QStringLiteral("nb_read_frames")).toString().toLongLong();
    if (durationSeconds)
        *durationSeconds = json.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    return true;
}

// The longest time between two frames of the first video stream, from its packets' times.
int longestGapMs(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                            QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                            QStringLiteral("packet=pts_time"), QStringLiteral("-of"),
                                            QStringLiteral("csv=p=0"), path});
    if (!probe.waitForFinished(120000) || probe.exitCode() != 0)
        return -1;
    std::vector<double> times;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            times.push_back(line.trimmed().toDouble());
    std::sort(times.begin(), times.end());
    double longest = 0;
    for (size_t i = 1; i < times.size(); ++i)
        longest = std::max(longest, times[i] - times[i - 1]);
    return int(longest * 1000 + 0.5);
}

Result runFfmpeg(int durationSeconds, const QString& monitor, const QString& source, const QString& folder)
{
    Result result;
    result.videoPath = folder + QStringLiteral("/ffmpeg.mp4");
    const std::string display = qgetenv("DISPLAY").toStdString();
    const std::string duration = std::to_string(durationSeconds);
    const std::string monitorName = monitor.toStdString();
    const std::string sourceName = source.toStdString();
    const std::string output = result.videoPath.toStdString();
    const std::string threads = std::to_string(VideoEncoder::x264ThreadCount(QThread::idealThreadCount()));
    // Queues on every input: with ffmpeg's defaults (8 packets) x11grab drops a third of the
    // frames while the other inputs open and the encoder catches up, and a file with fewer
    // frames is no comparison.
    std::vector<const char*> argv = {"ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-y",
                                     "-thread_queue_size", "1024", "-f", "x11grab", "-framerate", "30",
                                     "-video_size", "1920x1080", "-i", display.c_str(), "-thread_queue_size", "1024",
                                     "-f", "pulse", "-i", monitorName.c_str(),
                                     "-thread_queue_size", "1024", "-f", "pulse", "-i",
                                     sourceName.c_str(), "-map", "0", "-map", "1", "-map", "2",
                                     "-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency",
                                     "-pix_fmt", "yuv420p", "-b:v", "30M", "-g", "30", "-bf", "0",
                                     "-threads", threads.c_str(), "-c:a", "aac", "-t", duration.c_str(),
                                     output.c_str(), nullptr};
    const MeasuredChild::Result run = MeasuredChild::run(argv);
    result.cpuSeconds = run.cpuSeconds;
    result.wallSeconds = run.wallSeconds;
    result.peakMiB = run.peakMiB;
    result.ok = run.exitedCleanly && probeVideo(result.videoPath, &result.frames, &result.recordedSeconds);
    return result;
}

Result runKorvanta(int durationSeconds, const QString& folder, int screenIndex = 0, bool withSound = true,
                   const std::vector<pid_t>& desktop = {})
{
    Result result;
    KorvantaEngine engine;
    engine.historyListModel()->setStoragePath(folder + QStringLiteral("/history"));
    engine.setRecordOutputDir(folder);
    engine.setRecordFps(kFps);
    engine.setSystemAudioEnabled(withSound);
    engine.setMicrophoneEnabled(withSound);
    if (!engine.isInitialized() || !engine.addScreenLayer(screenIndex, QString())) {
        std::fprintf(stderr, "the engine could not add the display\n");
        return result;
    }
    QJSEngine js;
    js.evaluate(QStringLiteral("var stopped = null;"));
    const QJSValue onStopped = js.evaluate(QStringLiteral("(function(path, ms) { stopped = [path, ms]; })"));

    MeasuredChild::restartOwnPeak();
    const double cpuBefore = MeasuredChild::ownCpuSeconds();
    const double desktopBefore = MeasuredChild::processesCpuSeconds(desktop);
    QElapsedTimer wall;
    wall.start();
    if (!engine.startRecord()) {
        std::fprintf(stderr, "the recording did not start\n");
        return result;
    }
    QElapsedTimer recording;
    recording.start();
    const double recordingCpuBefore = MeasuredChild::ownCpuSeconds();
    const double guiBefore = MeasuredChild::threadRunSeconds(getpid());
    QEventLoop loop;
    QTimer::singleShot(durationSeconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    result.recordingWallSeconds = recording.nsecsElapsed() / 1e9;
    result.recordingCpuSeconds = MeasuredChild::ownCpuSeconds() - recordingCpuBefore;
    result.recordingGuiSeconds = MeasuredChild::threadRunSeconds(getpid()) - guiBefore;
    engine.stopRecord(onStopped);
    result.cpuSeconds = MeasuredChild::ownCpuSeconds() - cpuBefore;
    result.desktopCpuSeconds = MeasuredChild::processesCpuSeconds(desktop) - desktopBefore;
    result.wallSeconds = wall.nsecsElapsed() / 1e9;
    result.peakMiB = MeasuredChild::ownPeakMiB();

    const QJSValue stopped = js.globalObject().property(QStringLiteral("stopped"));
    if (!stopped.isArray())
        return result;
    result.recordedSeconds = stopped.property(1).toNumber() / 1000.0;
    const QJsonObject project = [&] {
        QFile file(stopped.property(0).toString());
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    const QJsonObject videos = project.value(QStringLiteral("layerVideoPaths")).toObject();
    if (videos.isEmpty())
        return result;
    result.videoPath = videos.begin().value().toString();
    result.ok = probeVideo(result.videoPath, &result.frames, nullptr);
    return result;
}

// x264enc set as our encoder sets libx264 (core/recording: VideoEncoder, RecordSession): ultrafast,
// zerolatency (which x264enc's own defaults would undo: its sliced threads and no look-ahead), 30
// Mbit/s, a key frame at least every 30 frames, no B-frames, the High profile, the same threads.
// BGRx is what the compositor offers; pipewiresrc left to itself fails to agree on a format here.
Result runGstreamer(const WaylandSession& session, int durationSeconds, const QString& folder)
{
    Result result;
    result.videoPath = folder + QStringLiteral("/gstreamer.mp4");
    const std::string location = "location=" + result.videoPath.toStdString();
    const std::string threads = "threads=" + std::to_string(VideoEncoder::x264ThreadCount(QThread::idealThreadCount()));
    const WaylandCase::GstRun run = WaylandCase::launchOnPortal(
        session, {"-q"},
        {"!", "video/x-raw,format=BGRx", "!", "videoconvert", "!", "video/x-raw,format=I420", "!", "x264enc",
         "speed-preset=ultrafast", "tune=zerolatency", "sliced-threads=true", "sync-lookahead=0", "rc-lookahead=0",
         "bitrate=30000", "key-int-max=30", "bframes=0", threads.c_str(), "!", "video/x-h264,profile=high", "!",
         "mp4mux", "!", "filesink", location.c_str()},
        durationSeconds, "/dev/null");
    if (!run.error.isEmpty())
        return result;
    result.cpuSeconds = run.child.cpuSeconds;
    result.wallSeconds = run.child.wallSeconds;
    result.peakMiB = run.child.peakMiB;
    result.desktopCpuSeconds = run.desktopCpuSeconds;
    result.ok = run.child.exitedCleanly && probeVideo(result.videoPath, &result.frames, &result.recordedSeconds);
    return result;
}

// A player of a moving picture or a tone, for the length of both runs; not measured.
QProcess* startPlayer(const QStringList& arguments)
{
    auto* player = new QProcess;
    player->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    player->start(QStringLiteral("ffmpeg"), QStringList {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                                         QStringLiteral("error"), QStringLiteral("-re")}
                                                + arguments);
    return player;
}

void print(const char* name, const Result& r, bool withDesktop = false)
{
    std::printf("%-22s recorded %6.2f s  wall %6.2f s  frames %4lld  dropped %4lld  CPU %6.2f s  per recorded s %6.3f"
                "  per frame %5.1f ms  peak %5.0f MiB",
                name, r.recordedSeconds, r.wallSeconds, static_cast<long long>(r.frames),
                static_cast<long long>(r.dropped()), r.cpuSeconds, r.cpuPerRecordedSecond(), r.cpuMsPerFrame(), r.peakMiB);
    if (withDesktop && r.recordedSeconds > 0)
        std::printf("  with desktop per recorded s %6.3f", (r.cpuSeconds + r.desktopCpuSeconds) / r.recordedSeconds);
    std::printf("\n");
}

int runWaylandCase(const WaylandSession& session, int durationSeconds)
{
    WaylandPicture picture(session);
    WaylandCase::Stage stage;
    if (!WaylandCase::setUp(session, picture, "a recording without sound", kFps, durationSeconds, &stage))
        return 1;
    const bool withDesktop = stage.chargesDesktop();
    QTemporaryDir dir;
    const std::string loadBefore = MeasuredChild::loadAverage();
    Result gst = runGstreamer(session, durationSeconds, dir.path());
    Result ours = runKorvanta(durationSeconds, dir.path(), stage.screen, false, stage.desktop);
    picture.end();
    // Both sides' length and frames from their files.
    ours.ok = ours.ok && probeVideo(ours.videoPath, &ours.frames, &ours.recordedSeconds);
    for (Result* side : {&gst, &ours})
        side->longestGapMs = side->ok ? longestGapMs(side->videoPath) : -1;
    std::printf("load average before: %s, after: %s\n", loadBefore.c_str(), MeasuredChild::loadAverage().c_str());
    print("gst-launch pipewiresrc", gst, withDesktop);
    print("KorvantaEngine portal", ours, withDesktop);
    std::printf("longest time between two frames of the file: gst %d ms, KorvantaEngine %d ms\n", gst.longestGapMs,
                ours.longestGapMs);
    if (ours.recordingWallSeconds > 0)
        std::printf("KorvantaEngine while recording: process %.1f %% of a core, GUI thread %.1f %% of a core\n",
                    100 * ours.recordingCpuSeconds / ours.recordingWallSeconds,
                    100 * ours.recordingGuiSeconds / ours.recordingWallSeconds);
    if (gst.ok && ours.ok && gst.cpuPerRecordedSecond() > 0 && gst.frames > 0) {
        std::printf("CPU per recorded second, KorvantaEngine / gst: %.3f (aim: at most 0.8 with 0 frames dropped)\n",
                    ours.cpuPerRecordedSecond() / gst.cpuPerRecordedSecond());
        if (withDesktop)
            std::printf("CPU per recorded second counting sway and the portal back-end, KorvantaEngine / gst: %.3f\n",
                        (ours.cpuSeconds + ours.desktopCpuSeconds) / (gst.cpuSeconds + gst.desktopCpuSeconds)
                            * gst.recordedSeconds / ours.recordedSeconds);
        std::printf("CPU per frame, KorvantaEngine / gst: %.3f\n", ours.cpuMsPerFrame() / gst.cpuMsPerFrame());
        std::printf("peak memory, KorvantaEngine / gst: %.3f\n", ours.peakMiB / gst.peakMiB);
    }
    return ours.ok && gst.ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    const WaylandSession session;
    const WaylandCase::Mode mode = WaylandCase::enterIfAsked(session, argc, argv);
    if (mode == WaylandCase::Mode::Failed)
        return 1;
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("recording time"), QStringLiteral("s"), QStringLiteral("10")});
    parser.addOption({QStringLiteral("monitor"), QStringLiteral("system sound"), QStringLiteral("name"),
                      qEnvironmentVariable("KORVANTA_TEST_NULL_SINK", QStringLiteral("korvanta_null"))
                          + QStringLiteral(".monitor")});
    parser.addOption({QStringLiteral("source"), QStringLiteral("microphone"), QStringLiteral("name"),
                      qEnvironmentVariable("KORVANTA_TEST_SINE_SOURCE", QStringLiteral("korvanta_sine"))});
    parser.addOption({QStringLiteral("wayland"), QStringLiteral("only the case on the Wayland desktop")});
    parser.process(app);
    const int durationSeconds = parser.value(QStringLiteral("seconds")).toInt();
    if (mode == WaylandCase::Mode::Wayland)
        return runWaylandCase(session, durationSeconds);

    QTemporaryDir dir;
    QProcess* picture = startPlayer({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("testsrc2=size=1920x1080:rate=30"), QStringLiteral("-f"),
                                     QStringLiteral("sdl2"), QStringLiteral("-window_borderless"), QStringLiteral("1"),
                                     QStringLiteral("-window_x"), QStringLiteral("0"), QStringLiteral("-window_y"),
                                     QStringLiteral("0"), QStringLiteral("-window_size"), QStringLiteral("1920x1080"),
                                     QStringLiteral("moving picture")});
    QProcess* tone = startPlayer({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("sine=frequency=440:sample_rate=48000"), QStringLiteral("-f"),
                                  QStringLiteral("pulse"), QStringLiteral("tone")});
    QThread::sleep(2);

    std::printf("recording display 0 (1920x1080) at %d fps with system sound and microphone for %d s, DISPLAY=%s\n",
                kFps, durationSeconds, qgetenv("DISPLAY").constData());
    const std::string loadBefore = MeasuredChild::loadAverage();
    const Result ffmpeg = runFfmpeg(durationSeconds, parser.value(QStringLiteral("monitor")),
                                    parser.value(QStringLiteral("source")), dir.path());
    const Result ours = runKorvanta(durationSeconds, dir.path());

    for (QProcess* player : {picture, tone}) {
        player->terminate();
        player->waitForFinished(5000);
        delete player;
    }
    std::printf("load average before: %s, after: %s\n", loadBefore.c_str(), MeasuredChild::loadAverage().c_str());
    print("ffmpeg x11grab+pulse", ffmpeg);
    print("KorvantaEngine", ours);
    if (ours.recordingWallSeconds > 0)
        std::printf("KorvantaEngine while recording: process %.1f %% of a core, GUI thread %.1f %% of a core "
                    "(aim: under 10 %%)\n",
                    100 * ours.recordingCpuSeconds / ours.recordingWallSeconds,
                    100 * ours.recordingGuiSeconds / ours.recordingWallSeconds);
    if (ffmpeg.ok && ours.ok && ffmpeg.cpuPerRecordedSecond() > 0 && ffmpeg.frames > 0) {
        std::printf("CPU per recorded second, KorvantaEngine / ffmpeg: %.3f (aim: at most 0.9 with 0 frames dropped)\n",
                    ours.cpuPerRecordedSecond() / ffmpeg.cpuPerRecordedSecond());
        // A side that drops frames spreads its fixed costs over fewer; per frame shows that.
        std::printf("CPU per frame, KorvantaEngine / ffmpeg: %.3f\n", ours.cpuMsPerFrame() / ffmpeg.cpuMsPerFrame());
        std::printf("peak memory, KorvantaEngine / ffmpeg: %.3f\n", ours.peakMiB / ffmpeg.peakMiB);
    }
    const int ownWayland = WaylandCase::runInChild({QStringLiteral("--seconds"), QString::number(durationSeconds)});
    return ours.ok && ffmpeg.ok ? ownWayland : 1;
}
