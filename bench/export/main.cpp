// Exports the barcode fixture project (screen 1920x1080 and camera, two click tracks, a mouse
// track, subtitles, two cuts, a 2x slice and a zoom) at 1080p30, quality High, through
// VideoComposer, and composes the same with the ffmpeg command line: scale and pad, crop and
// scale for the zoom, the camera overlaid, drawtext, atempo and amix, with the same x264
// settings. Prints wall and CPU seconds of each and their ratio.
#include "BarcodeProject.h"
#include "MeasuredChild.h"

#include "compose/VideoComposer.h"
#include "compose/VideoEncoderManager.h"
#include "project/RecordMetadata.h"
#include "project/ZoomEventListModel.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Result
{
    bool ok = false;
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

BarcodeProject::Options benchOptions(int outputSeconds)
{
    // A third at speed 1, a sixth at speed 2 (a third of source), the rest at speed 1, with cuts.
    const qint64 part = qint64(outputSeconds) * 1000 / 6;
    BarcodeProject::Options options;
    options.screenSize = QSize(1920, 1080);
    options.cameraSize = QSize(640, 480);
    options.canvasSize = QSize(1920, 1080);
    options.canvasPadding = 10;
    options.slices = {{0, 2 * part, 1.0}, {2 * part + 2000, 4 * part + 2000, 2.0}, {4 * part + 4000, 7 * part + 4000, 1.0}};
    options.durationMs = 7 * part + 4000;
    options.systemClicksMs.clear();
    options.microphoneClicksMs.clear();
    for (qint64 t = 500; t < options.durationMs; t += 2000) {
        options.systemClicksMs.append(t);
        options.microphoneClicksMs.append(t + 1000);
    }
    return options;
}

QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 3);
}

Result runFfmpeg(const BarcodeProject& fixture, const QString& output)
{
    const BarcodeProject::Options& o = fixture.options();
    const QDir assets(fixture.assetsDir());
    // Slices of both pictures and both sounds, concatenated; the 2x slice by setpts and atempo.
    QString graph;
    QString videoParts;
    QString cameraParts;
    QString soundParts;
    int index = 0;
    for (const BarcodeProject::Slice& s : o.slices) {
        const QString from = seconds(s.startMs);
        const QString to = seconds(s.endMs);
        const QString pts = s.speed == 1.0 ? QStringLiteral("PTS-STARTPTS") : QStringLiteral("(PTS-STARTPTS)/%1").arg(s.speed);
        graph += QStringLiteral("[sv%4]trim=%1:%2,setpts=%3[v%4];[sc%4]trim=%1:%2,setpts=%3[c%4];"
                                "[sa%4]atrim=%1:%2,asetpts=PTS-STARTPTS%5[a%4];")
                     .arg(from, to, pts)
                     .arg(index)
                     .arg(s.speed == 1.0 ? QString() : QStringLiteral(",atempo=%1").arg(s.speed));
        videoParts += QStringLiteral("[v%1]").arg(index);
        cameraParts += QStringLiteral("[c%1]").arg(index);
        soundParts += QStringLiteral("[a%1]").arg(index);
        ++index;
    }
    const int n = index;
    QString splits[3];
    for (int i = 0; i < n; ++i) {
        splits[0] += QStringLiteral("[sv%1]").arg(i);
        splits[1] += QStringLiteral("[sc%1]").arg(i);
        splits[2] += QStringLiteral("[sa%1]").arg(i);
    }
    graph = QStringLiteral("[0:v]split=%1%2;[1:v]split=%1%3;[2:a][3:a]amix=inputs=2:normalize=0,asplit=%1%4;")
                .arg(n)
                .arg(splits[0], splits[1], splits[2])
        + graph;
    graph += QStringLiteral("%1concat=n=%2:v=1:a=0[screen];%3concat=n=%2:v=1:a=0[camera];%4concat=n=%2:v=0:a=1[sound];")
                 .arg(videoParts)
                 .arg(n)
                 .arg(cameraParts, soundParts);
    // Zoom by crop and scale, the screen scaled into the padded canvas, the camera square in
    // its corner, the subtitle drawn.
    graph += QStringLiteral(
        "[screen]crop=w=iw/1.25:h=ih/1.25:x='(iw-ow)/2+100*sin(t)':y='(ih-oh)/2',scale=1728:972,"
        "pad=1920:1080:96:54:color=0x203040[bg];"
        "[camera]crop=ih:ih,scale=300:300[cam];"
        "[bg][cam]overlay=x=1580:y=740,"
        "drawtext=fontfile=/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf:text='First line':fontsize=48:"
        "fontcolor=white:box=1:boxcolor=black@0.5:x=(w-tw)/2:y=h*0.8:enable='lt(t,1.4)'[video]");
    const QByteArray graphBytes = graph.toUtf8();
    const QByteArray threads = QByteArray::number(VideoEncoderManager::threadCount());
    const QByteArray screen = assets.filePath(QStringLiteral("screen_0.mp4")).toUtf8();
    const QByteArray camera = assets.filePath(QStringLiteral("camera_0.mp4")).toUtf8();
    const QByteArray system = assets.filePath(QStringLiteral("system.m4a")).toUtf8();
    const QByteArray microphone = assets.filePath(QStringLiteral("microphone.m4a")).toUtf8();
    const QByteArray out = output.toUtf8();
    const std::vector<const char*> argv = {
        "ffmpeg", "-v", "error", "-y", "-i", screen.constData(), "-i", camera.constData(), "-i", system.constData(),
        "-i", microphone.constData(), "-filter_complex", graphBytes.constData(), "-map", "[video]", "-map", "[sound]",
        "-r", "30", "-c:v", "libx264", "-preset", "slow", "-tune", "film", "-crf", "18", "-threads", threads.constData(),
        "-g", "30", "-bf", "0", "-profile:v", "high", "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries",
        "bt709", "-color_trc", "bt709", "-color_range", "tv", "-c:a", "aac", "-b:a", "192k", "-ar", "48000",
        out.constData(), nullptr};
    QElapsedTimer wall;
    wall.start();
    const MeasuredChild::Result run = MeasuredChild::run(argv);
    return Result{run.exitedCleanly, wall.nsecsElapsed() / 1e9, run.cpuSeconds};
}

Result runKorvanta(const BarcodeProject& fixture, const QString& output, int composeMode)
{
    VideoComposer composer;
    if (!composer.loadMetadata(fixture.projectPath()))
        return {};
    ComposerConfig config = composer.config();
    config.fps = 30;
    config.quality = 1; // High
    config.composeMode = composeMode;
    config.outputPath = output;
    composer.setConfig(config);
    const double cpuBefore = MeasuredChild::ownCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const bool ok = composer.startCompose();
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    if (!ok)
        std::printf("export failed: %s\n", qPrintable(composer.lastError()));
    return Result{ok, wallSeconds, MeasuredChild::ownCpuSeconds() - cpuBefore};
}

// The machine is shared: the figures mean little without its load.
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readLine().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

void print(const char* name, const Result& r)
{
    std::printf("%-34s %s  wall %7.2f s  CPU %7.2f s\n", name, r.ok ? "ok    " : "FAILED", r.wallSeconds, r.cpuSeconds);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("output length"), QStringLiteral("s"), QStringLiteral("60")});
    parser.addOption({QStringLiteral("compositor"), QStringLiteral("gl (the GPU path) or cpu"), QStringLiteral("kind"),
                      QStringLiteral("gl")});
    parser.process(app);
    const int composeMode = parser.value(QStringLiteral("compositor")) == QLatin1String("cpu") ? 0 : 1;
    const int outputSeconds = parser.value(QStringLiteral("seconds")).toInt();

    QTemporaryDir dir;
    BarcodeProject fixture;
    std::printf("making the fixture project (1920x1080 screen, camera, %d s of output)...\n", outputSeconds);
    if (!fixture.create(dir.path(), benchOptions(outputSeconds))) {
        std::printf("fixture failed\n");
        return 1;
    }
    {
        // A zoom in the first third, so both sides crop and scale.
        RecordMetadata project;
        project.load(fixture.projectPath());
        ZoomEvent zoom;
        zoom.setStartMs(2000);
        zoom.setEndMs(8000);
        zoom.setZooms(1.25);
        zoom.setIsActive(true);
        project.zoomEventListModel()->addZoomEvent(zoom);
        project.save();
    }
    std::printf("exporting %d s at 1920x1080, 30 fps, x264 preset slow, CRF 18, %s threads; DISPLAY=%s\n", outputSeconds,
                QByteArray::number(VideoEncoderManager::threadCount()).constData(), qgetenv("DISPLAY").constData());
    const QByteArray loadBefore = loadAverage();
    const Result ffmpeg = runFfmpeg(fixture, dir.filePath(QStringLiteral("ffmpeg.mp4")));
    const Result ours = runKorvanta(fixture, dir.filePath(QStringLiteral("korvanta.mp4")), composeMode);
    std::printf("load average before: %s, after: %s\n", loadBefore.constData(), loadAverage().constData());
    print("ffmpeg filter_complex + libx264", ffmpeg);
    print(composeMode == 1 ? "VideoComposer (GL compositor)" : "VideoComposer (CPU compositor)", ours);
    if (ffmpeg.ok && ours.ok && ffmpeg.wallSeconds > 0 && ffmpeg.cpuSeconds > 0) {
        std::printf("wall time, VideoComposer / ffmpeg: %.3f (aim: at most 1.0)\n", ours.wallSeconds / ffmpeg.wallSeconds);
        std::printf("CPU time,  VideoComposer / ffmpeg: %.3f\n", ours.cpuSeconds / ffmpeg.cpuSeconds);
    }
    return ours.ok && ffmpeg.ok ? 0 : 1;
}
