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
//   bench_recording [--seconds 10] [--monitor korvanta_null.monitor] [--source korvanta_sine]
#include "recording/KorvantaEngine.h"
#include "recording/VideoEncoder.h"
#include "MeasuredChild.h"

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

Result runKorvanta(int durationSeconds, const QString& folder)
{
    Result result;
    KorvantaEngine engine;
    engine.historyListModel()->setStoragePath(folder + QStringLiteral("/history"));
    engine.setRecordOutputDir(folder);
    engine.setRecordFps(kFps);
    engine.setSystemAudioEnabled(true);
    engine.setMicrophoneEnabled(true);
    if (!engine.isInitialized() || !engine.addScreenLayer(0, QString())) {
        std::fprintf(stderr, "the engine could not add the display\n");
        return result;
    }
    QJSEngine js;
    js.evaluate(QStringLiteral("var stopped = null;"));
    const QJSValue onStopped = js.evaluate(QStringLiteral("(function(path, ms) { stopped = [path, ms]; })"));

    MeasuredChild::restartOwnPeak();
    const double cpuBefore = MeasuredChild::ownCpuSeconds();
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

void print(const char* name, const Result& r)
{
    std::printf("%-22s recorded %6.2f s  wall %6.2f s  frames %4lld  dropped %4lld  CPU %6.2f s  per recorded s %6.3f"
                "  per frame %5.1f ms  peak %5.0f MiB\n",
                name, r.recordedSeconds, r.wallSeconds, static_cast<long long>(r.frames),
                static_cast<long long>(r.dropped()), r.cpuSeconds, r.cpuPerRecordedSecond(), r.cpuMsPerFrame(), r.peakMiB);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("recording time"), QStringLiteral("s"), QStringLiteral("10")});
    parser.addOption({QStringLiteral("monitor"), QStringLiteral("system sound"), QStringLiteral("name"),
                      qEnvironmentVariable("KORVANTA_TEST_NULL_SINK", QStringLiteral("korvanta_null"))
                          + QStringLiteral(".monitor")});
    parser.addOption({QStringLiteral("source"), QStringLiteral("microphone"), QStringLiteral("name"),
                      qEnvironmentVariable("KORVANTA_TEST_SINE_SOURCE", QStringLiteral("korvanta_sine"))});
    parser.process(app);
    const int durationSeconds = parser.value(QStringLiteral("seconds")).toInt();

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
    return ours.ok && ffmpeg.ok ? 0 : 1;
}
