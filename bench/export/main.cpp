// Exports a 1920x1080 project (a busy desktop recording and a camera, two click tracks, a
// mouse track, captions, two cuts, a 2x slice and a 1.25x zoom from 2 s to 8 s) at 1080p30,
// quality High, through VideoComposer with its default compose mode, and composes the same with
// the ffmpeg command line in its fastest equivalent form: the pointer drawn along the same
// track, the cuts and the 2x slice, the zoom for the same frames with a blur where ours blurs
// as it enters and leaves, the square camera at its place, the shadows (still, so drawn once
// into the background), both captions for their own times, atempo and amix, and the same x264
// settings. Each side runs as a process of its own; prints wall time, CPU time and peak memory
// of both and the ratios, and the encoder's wall time alone on our composed pictures.
#include "BarcodeProject.h"
#include "BusyDesktop.h"
#include "MeasuredChild.h"
#include "ShadowedBackground.h"

#include "compose/ScreenZoomAnimator.h"
#include "compose/VideoComposer.h"
#include "compose/VideoEncoderManager.h"
#include "project/RecordMetadata.h"
#include "project/ZoomEventListModel.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Result = MeasuredChild::Result;

constexpr int kFps = 30;
const QSize kCanvas(1920, 1080);
const char* const kFont = "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf";
// The zoom of the first third, in output (and there source) time.
constexpr qint64 kZoomStartMs = 2000;
constexpr qint64 kZoomEndMs = 8000;
constexpr double kZoom = 1.25;

BarcodeProject::Options benchOptions(int outputSeconds)
{
    // A third at speed 1, a sixth at speed 2 (a third of source), the rest at speed 1, with cuts.
    const qint64 part = qint64(outputSeconds) * 1000 / 6;
    BarcodeProject::Options options;
    options.screenSize = QSize(1920, 1080);
    options.cameraSize = QSize(640, 480);
    options.canvasSize = kCanvas;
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

// The fixture's pictures replaced by a busy desktop and a camera-like picture of the same
// length, and the zoom added.
bool makeFixture(BarcodeProject& fixture, const QString& dir, int outputSeconds)
{
    if (!fixture.create(dir, benchOptions(outputSeconds)))
        return false;
    const BarcodeProject::Options& o = fixture.options();
    const int frames = int(o.durationMs * o.fps / 1000);
    const QDir assets(fixture.assetsDir());
    if (!BusyDesktop::write(assets.filePath(QStringLiteral("screen_0.mp4")), BusyDesktop::Picture::Screen, o.screenSize,
                            o.fps, frames, BusyDesktop::Container::Mp4)
        || !BusyDesktop::write(assets.filePath(QStringLiteral("camera_0.mp4")), BusyDesktop::Picture::Camera,
                               o.cameraSize, o.fps, frames, BusyDesktop::Container::Mp4))
        return false;
    RecordMetadata project;
    project.load(fixture.projectPath());
    ZoomEvent zoom;
    zoom.setStartMs(kZoomStartMs);
    zoom.setEndMs(kZoomEndMs);
    zoom.setZooms(kZoom);
    zoom.setIsActive(true);
    project.zoomEventListModel()->addZoomEvent(zoom);
    return project.save();
}

QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 3);
}

int frameAt(qint64 ms)
{
    return int((ms * kFps + 999) / 1000);
}

// Where the export draws the layers on the canvas: the screen fitted with the padding, the
// camera square in the lower right of its layer.
QRect screenRect(const BarcodeProject& fixture)
{
    return fixture.screenRectIn(kCanvas).toRect();
}

QRect cameraRect()
{
    // The fixture's camera layer (0.7, 0.6, 0.28, 0.38) made square at its lower right.
    const int side = int(std::min(0.28 * kCanvas.width(), 0.38 * kCanvas.height()));
    return QRect(int(0.98 * kCanvas.width()) - side, int(0.98 * kCanvas.height()) - side, side, side);
}

bool writeBackground(const BarcodeProject& fixture, const QString& path)
{
    // The project's shadow (0.5: a soft edge of 5 % of the canvas at half opacity) under both
    // layers.
    return ShadowedBackground::picture(kCanvas, QColor(0x20, 0x30, 0x40),
                                       {{screenRect(fixture), 0, 0}, {cameraRect(), 0, 0}}, 12)
        .save(path);
}

// The x264 settings of the ffmpeg side, as ours are for quality High.
void appendX264(std::vector<const char*>& argv, const QByteArray& threads)
{
    for (const char* arg : {"-c:v", "libx264", "-preset", "slow", "-tune", "film", "-crf", "18", "-threads",
                            threads.constData(), "-g", "30", "-bf", "0", "-profile:v", "high", "-pix_fmt", "yuv420p",
                            "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range",
                            "tv"})
        argv.push_back(arg);
}

Result runFfmpeg(const BarcodeProject& fixture, const QString& background, const QString& output)
{
    const BarcodeProject::Options& o = fixture.options();
    const QDir assets(fixture.assetsDir());
    const QRect screen = screenRect(fixture);
    const QRect camera = cameraRect();
    const QString scaleScreen = QStringLiteral("scale=%1:%2:threads=0").arg(screen.width()).arg(screen.height());
    // The pointer along the mouse track (source time, before the cuts), as tall as ours. The
    // still pictures loop for ever: the overlays end with the recording (shortest).
    QString graph = QStringLiteral("[4:v]scale=-1:80,format=yuva420p,loop=loop=-1:size=1[arrow];"
                                   "[0:v][arrow]overlay=x='%1*(0.02+0.1*t/%3)':y='%2*(0.2+0.5*t/%3)':shortest=1[pointed];")
                        .arg(o.screenSize.width())
                        .arg(o.screenSize.height())
                        .arg(seconds(o.durationMs));
    // Slices of both pictures and both sounds, concatenated; the 2x slice by setpts and atempo.
    QString slices;
    QString videoParts;
    QString cameraParts;
    QString soundParts;
    int index = 0;
    for (const BarcodeProject::Slice& s : o.slices) {
        const QString from = seconds(s.startMs);
        const QString to = seconds(s.endMs);
        const QString pts = s.speed == 1.0 ? QStringLiteral("PTS-STARTPTS") : QStringLiteral("(PTS-STARTPTS)/%1").arg(s.speed);
        slices += QStringLiteral("[sv%4]trim=%1:%2,setpts=%3[v%4];[sc%4]trim=%1:%2,setpts=%3[c%4];"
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
    graph += QStringLiteral("[pointed]split=%1%2;[1:v]split=%1%3;[2:a][3:a]amix=inputs=2:normalize=0,asplit=%1%4;")
                 .arg(n)
                 .arg(splits[0], splits[1], splits[2])
        + slices;
    graph += QStringLiteral("%1concat=n=%2:v=1:a=0[screen];%3concat=n=%2:v=1:a=0[camera];%4concat=n=%2:v=0:a=1[sound];")
                 .arg(videoParts)
                 .arg(n)
                 .arg(cameraParts, soundParts);
    // The zoom for the frames ours zooms, at the corner its centre settles on (the pointer
    // stays near the top left), with a blur while it enters and leaves; each part starts at 0,
    // as concat places the parts one after another.
    const ScreenZoomAnimator::Config zoomConfig;
    const int zoomBegin = frameAt(kZoomStartMs);
    const int enterEnd = frameAt(kZoomStartMs + zoomConfig.enterDurationMs);
    const int exitBegin = frameAt(kZoomEndMs);
    const int zoomEnd = frameAt(kZoomEndMs + zoomConfig.exitDurationMs);
    graph += QStringLiteral("[screen]split=3[z0][z1][z2];"
                            "[z0]trim=end_frame=%1,%3[y0];"
                            "[z1]trim=start_frame=%1:end_frame=%2,setpts=PTS-STARTPTS,crop=iw/%4:ih/%4:0:0,%3[y1];"
                            "[z2]trim=start_frame=%2,setpts=PTS-STARTPTS,%3[y2];"
                            "[y0][y1][y2]concat=n=3,"
                            "gblur=sigma=6:steps=1:enable='between(n,%1,%5)+between(n,%6,%7)'[zoomed];")
                 .arg(zoomBegin)
                 .arg(zoomEnd)
                 .arg(scaleScreen)
                 .arg(kZoom)
                 .arg(enterEnd - 1)
                 .arg(exitBegin)
                 .arg(zoomEnd - 1);
    // The background with the shadows, the screen and the square camera on it, the captions
    // each for its own time (both cues fall in the first slice, at speed 1). The background
    // leads the overlay, so it is read at the output's rate: at the still picture's default
    // 25 a second the graph made 25 pictures a second and -r 30 repeated every fifth.
    graph += QStringLiteral("[5:v]format=yuv420p,loop=loop=-1:size=1[bg];"
                            "[camera]crop=ih:ih,scale=%1:%1:threads=0[cam];"
                            "[bg][zoomed]overlay=%2:%3:shortest=1[a];[a][cam]overlay=%4:%5")
                 .arg(camera.width())
                 .arg(screen.x())
                 .arg(screen.y())
                 .arg(camera.x())
                 .arg(camera.y());
    for (const BarcodeProject::Cue& cue : BarcodeProject::cues())
        graph += QStringLiteral(",drawtext=fontfile=%1:text='%2':fontsize=20:fontcolor=white:borderw=2:bordercolor=black:"
                                "box=1:boxcolor=black@0.5:boxborderw=10:x=w*0.79:y=h*0.05:enable='between(t,%3,%4)'")
                     .arg(QString::fromLatin1(kFont), cue.text, seconds(cue.startMs), seconds(cue.endMs));
    graph += QStringLiteral("[video]");

    const QByteArray graphBytes = graph.toUtf8();
    const QByteArray threads = QByteArray::number(VideoEncoderManager::threadCount());
    const QByteArray screenFile = assets.filePath(QStringLiteral("screen_0.mp4")).toUtf8();
    const QByteArray cameraFile = assets.filePath(QStringLiteral("camera_0.mp4")).toUtf8();
    const QByteArray system = assets.filePath(QStringLiteral("system.m4a")).toUtf8();
    const QByteArray microphone = assets.filePath(QStringLiteral("microphone.m4a")).toUtf8();
    const QByteArray arrow = (qEnvironmentVariable("KORVANTA_SOURCE_DIR", QStringLiteral("."))
                              + QStringLiteral("/core/resources/mouse/000/Arrow.png"))
                                 .toUtf8();
    const QByteArray backgroundFile = background.toUtf8();
    const QByteArray out = output.toUtf8();
    std::vector<const char*> argv = {
        "ffmpeg", "-v", "error", "-y", "-nostdin", "-filter_complex_threads", threads.constData(), "-i",
        screenFile.constData(), "-i", cameraFile.constData(), "-i", system.constData(), "-i", microphone.constData(),
        "-i", arrow.constData(), "-framerate", "30", "-i", backgroundFile.constData(), "-filter_complex", graphBytes.constData(), "-map",
        "[video]", "-map", "[sound]", "-r", "30"};
    appendX264(argv, threads);
    for (const char* arg : {"-c:a", "aac", "-b:a", "192k", "-ar", "48000", out.constData(), static_cast<const char*>(nullptr)})
        argv.push_back(arg);
    return MeasuredChild::run(argv);
}

// The encoder alone, on pictures composed already (our side's output, decoded again): about the
// least either side could take, since both hand x264 the same work.
Result runX264Alone(const QString& composed, const QString& output)
{
    const QByteArray threads = QByteArray::number(VideoEncoderManager::threadCount());
    const QByteArray in = composed.toUtf8();
    const QByteArray out = output.toUtf8();
    std::vector<const char*> argv = {"ffmpeg", "-v", "error", "-y", "-nostdin", "-i", in.constData(), "-map", "0:v"};
    appendX264(argv, threads);
    argv.push_back(out.constData());
    argv.push_back(nullptr);
    return MeasuredChild::run(argv);
}

// Our side, in the child process: the export as the editor starts it.
int exportProject(const QString& projectPath, const QString& output, int composeMode)
{
    VideoComposer composer;
    if (!composer.loadMetadata(projectPath))
        return 2;
    ComposerConfig config = composer.config();
    config.fps = kFps;
    config.quality = 1; // High
    if (composeMode >= 0)
        config.composeMode = composeMode;
    config.outputPath = output;
    composer.setConfig(config);
    if (!composer.startCompose()) {
        std::printf("export failed: %s\n", qPrintable(composer.lastError()));
        return 3;
    }
    return 0;
}

// Pictures of a file's video that repeat the one before: x264 codes them in a few hundred
// bytes, where a new picture of this fixture takes tens of thousands.
int repeatedPictures(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                            QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                            QStringLiteral("packet=size"), QStringLiteral("-of"),
                                            QStringLiteral("csv=p=0"), path});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return -1;
    int repeated = 0;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
        repeated += !line.trimmed().isEmpty() && line.trimmed().toInt() < 5000;
    return repeated;
}

Result runKorvanta(const char* self, const BarcodeProject& fixture, const QString& output, const QString& compositor)
{
    const QByteArray project = fixture.projectPath().toUtf8();
    const QByteArray out = output.toUtf8();
    const QByteArray mode = compositor.toUtf8();
    std::vector<const char*> argv = {self, "--export-only", project.constData(), "--output", out.constData()};
    if (!compositor.isEmpty()) {
        argv.push_back("--compositor");
        argv.push_back(mode.constData());
    }
    argv.push_back(nullptr);
    return MeasuredChild::run(argv);
}

void print(const char* name, const Result& r)
{
    std::printf("%-34s %s  wall %7.2f s  CPU %7.2f s  peak %6.0f MiB\n", name, r.exitedCleanly ? "ok    " : "FAILED",
                r.wallSeconds, r.cpuSeconds, r.peakMiB);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    QGuiApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("output length"), QStringLiteral("s"), QStringLiteral("60")});
    parser.addOption({QStringLiteral("compositor"),
                      QStringLiteral("gpu (the GPU pipeline), cpu; the composer's default when left out"),
                      QStringLiteral("kind")});
    parser.addOption({QStringLiteral("export-only"), QStringLiteral("export this project alone (the child)"),
                      QStringLiteral("project")});
    parser.addOption({QStringLiteral("output"), QStringLiteral("where --export-only writes"), QStringLiteral("file")});
    parser.addOption({QStringLiteral("keep"), QStringLiteral("copy both exported files into this folder"),
                      QStringLiteral("folder")});
    parser.process(app);
    const QString compositor = parser.value(QStringLiteral("compositor"));
    const int composeMode = compositor.isEmpty() ? -1 : compositor == QLatin1String("cpu") ? 0 : 1;
    if (parser.isSet(QStringLiteral("export-only")))
        return exportProject(parser.value(QStringLiteral("export-only")), parser.value(QStringLiteral("output")),
                             composeMode);
    const int outputSeconds = parser.value(QStringLiteral("seconds")).toInt();

    QTemporaryDir dir;
    BarcodeProject fixture;
    std::printf("making the fixture project (1920x1080 busy desktop, camera, %d s of output)...\n", outputSeconds);
    const QString background = dir.filePath(QStringLiteral("background.png"));
    if (!makeFixture(fixture, dir.path(), outputSeconds) || !writeBackground(fixture, background)) {
        std::printf("fixture failed\n");
        return 1;
    }
    std::printf("exporting %d s at 1920x1080, 30 fps, x264 preset slow, CRF 18, %s threads; compose mode %s; DISPLAY=%s\n",
                outputSeconds, QByteArray::number(VideoEncoderManager::threadCount()).constData(),
                compositor.isEmpty() ? "default" : qPrintable(compositor), qgetenv("DISPLAY").constData());
    const std::string loadBefore = MeasuredChild::loadAverage();
    const QString ffmpegFile = dir.filePath(QStringLiteral("ffmpeg.mp4"));
    const QString ourFile = dir.filePath(QStringLiteral("korvanta.mp4"));
    const Result ffmpeg = runFfmpeg(fixture, background, ffmpegFile);
    const Result ours = runKorvanta(argv[0], fixture, ourFile, compositor);
    std::printf("load average before: %s, after: %s\n", loadBefore.c_str(), MeasuredChild::loadAverage().c_str());
    const Result alone = ours.exitedCleanly ? runX264Alone(ourFile, dir.filePath(QStringLiteral("alone.mp4"))) : Result{};
    print("ffmpeg filter_complex + libx264", ffmpeg);
    print("VideoComposer", ours);
    if (ours.exitedCleanly)
        print("x264 alone, on composed pictures", alone);
    // The encoder's work follows the pictures: how much each file holds tells whether both
    // handed x264 the like.
    std::printf("files: ffmpeg %.1f MB, VideoComposer %.1f MB; repeated pictures: ffmpeg %d, VideoComposer %d\n",
                QFileInfo(ffmpegFile).size() / 1e6, QFileInfo(ourFile).size() / 1e6, repeatedPictures(ffmpegFile),
                repeatedPictures(ourFile));
    if (parser.isSet(QStringLiteral("keep"))) {
        const QDir keep(parser.value(QStringLiteral("keep")));
        for (const QString name : {QStringLiteral("ffmpeg.mp4"), QStringLiteral("korvanta.mp4")}) {
            QFile::remove(keep.filePath(name));
            QFile::copy(dir.filePath(name), keep.filePath(name));
        }
    }
    if (ffmpeg.exitedCleanly && ours.exitedCleanly && ffmpeg.wallSeconds > 0 && ffmpeg.cpuSeconds > 0) {
        std::printf("wall time,   VideoComposer / ffmpeg: %.3f (aim: at most 0.8)\n", ours.wallSeconds / ffmpeg.wallSeconds);
        std::printf("CPU time,    VideoComposer / ffmpeg: %.3f (aim: at most 1.2)\n", ours.cpuSeconds / ffmpeg.cpuSeconds);
        std::printf("peak memory, VideoComposer / ffmpeg: %.3f (aim: at most 1.2)\n", ours.peakMiB / ffmpeg.peakMiB);
        if (alone.exitedCleanly)
            std::printf("wall time,   x264 alone / ffmpeg:    %.3f (the least either side could take)\n",
                        alone.wallSeconds / ffmpeg.wallSeconds);
    }
    return ours.exitedCleanly && ffmpeg.exitedCleanly ? 0 : 1;
}
