// Composes a 1920 x 1080 scene (screen layer with a zoom step and its blurs, a camera with
// rounded corners and a shadow, the cursor, a caption) through the GL and the CPU compositors,
// to BGRA and to YUV 4:2:0, beside an ffmpeg -filter_complex graph doing the nearest
// equivalent (scale, overlay, crop+scale zoom, drawtext) on the same raw input.
#include "MeasuredChild.h"

#include "capture/PixelBuffer.h"
#include "capture/PixelBufferRef.h"
#include "compose/CursorImagePaths.h"
#include "compose/GPUCompositor.h"
#include "compose/GPUFrame.h"
#include "compose/GPULayerInfo.h"
#include "compose/GPUMouseInfo.h"
#include "compose/GPUSubtitleInfo.h"
#include "compose/ScreenZoomAnimator.h"

#include <QElapsedTimer>
#include <QImage>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kCameraWidth = 640;
constexpr int kCameraHeight = 480;
constexpr int kFps = 30;
const char* const kFont = "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf";

// An NV12 picture with gradients and text-like detail, the kind a screen recording holds.
PixelBufferRef makeNv12(int width, int height, int seed)
{
    auto buffer = PixelBufferRef::adopt(PixelBuffer::create(PixelBuffer::Format::NV12VideoRange, width, height));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* line = buffer->planeData(0) + y * buffer->planeStride(0);
        for (int x = 0; x < width; ++x)
            line[x] = std::uint8_t(16 + (((x + seed) / 12 + y / 20) % 2 ? 180 : 40) * (x + y) / (width + height) + 30);
    }
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* line = buffer->planeData(1) + y * buffer->planeStride(1);
        for (int x = 0; x < width / 2; ++x) {
            line[2 * x] = std::uint8_t(64 + 128 * x / (width / 2));
            line[2 * x + 1] = std::uint8_t(64 + 128 * y / (height / 2));
        }
    }
    return buffer;
}

bool writeRaw(const QString& path, const PixelBuffer& buffer)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (int plane = 0; plane < 2; ++plane) {
        const int rowBytes = buffer.planeWidth(plane) * buffer.planeBytesPerPixel(plane);
        for (int y = 0; y < buffer.planeHeight(plane); ++y)
            file.write(reinterpret_cast<const char*>(buffer.planeData(plane) + y * buffer.planeStride(plane)), rowBytes);
    }
    return true;
}

QPointF pointerAt(int frame)
{
    const double t = frame / double(kFps);
    return QPointF(0.5 + 0.42 * std::sin(t * 0.9), 0.5 + 0.3 * std::sin(t * 1.3));
}

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    bool ok = false;
};

// Where to save one composed frame of each compositor for a person to look at
// (--save-frame N path.png).
int g_saveFrame = -1;
QString g_savePath;

Run composeFrames(GPUCompositor::Backend backend, bool toYuv, int frames, GPUFrame* screen, GPUFrame* camera,
                  const CursorImagePaths& cursors)
{
    Run run;
    auto c = GPUCompositor::create(backend);
    if (!c->initialize(QSize(kWidth, kHeight)) || !c->setCursorImagesFromPaths(cursors)
        || !c->initSubtitleRenderer(kFont))
        return run;
    c->setCursorBaseScale(1.5f);
    ScreenZoomAnimator animator;
    ZoomEvent zoom;
    zoom.setStartMs(2000);
    zoom.setEndMs(frames * 1000 / kFps - 3000);
    zoom.setZooms(2);
    const QList<ZoomEvent> events{zoom};
    auto yuv = PixelBufferRef::adopt(PixelBuffer::create(PixelBuffer::Format::I420, kWidth, kHeight));
    GPUSubtitleInfo caption;
    caption.text = QStringLiteral("A caption drawn over every frame of the benchmark");
    caption.rect = SubtitleRect{0.1f, 0.85f, 0.8f, 0.1f};
    caption.showBackground = true;

    const double cpuBefore = MeasuredChild::ownCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i) {
        const QPointF mouse = pointerAt(i);
        const ZoomAnimationResult z = animator.calculate(qint64(i) * 1000 / kFps, events, mouse, mouse);
        c->beginFrame(0.12f, 0.16f, 0.22f, 1);
        GPULayerInfo layer;
        layer.frame = screen;
        layer.rect = QRectF(0.05, 0.05, 0.9, 0.9);
        layer.cornerRadius = 0.03;
        layer.cornerRectRatio = 16.f / 9.f;
        layer.shadowEnabled = true;
        layer.shadowBlur = 0.02f;
        layer.shadowOffsetY = 0.01f;
        layer.zoomFactor = z.zoom;
        layer.zoomCenter = z.center;
        layer.blurAmount = z.blur;
        layer.motionBlurDir = z.motionBlurDir;
        layer.motionBlurAmount = z.motionBlurAmount;
        c->composeLayer(layer);
        GPULayerInfo cam;
        cam.frame = camera;
        cam.rect = QRectF(0.78, 0.68, 0.2, 0.2 * 16 / 9 * 3 / 4);
        cam.cornerRadius = 1;
        cam.cornerRectRatio = 4.f / 3.f;
        cam.mirrorHorizontal = true;
        cam.shadowEnabled = true;
        cam.shadowBlur = 0.015f;
        c->composeLayer(cam);
        c->renderMouse(GPUMouseInfo{float(0.05 + 0.9 * mouse.x()), float(0.05 + 0.9 * mouse.y()), 1.f,
                                    i % 30 < 5, true, true, 0});
        c->renderSubtitle(caption);
        // YUV as an encoder takes it: straight from the frame, with no BGRA picture.
        if (toYuv) {
            if (!c->endFrameToYUV420(yuv.get()))
                return run;
            continue;
        }
        GPUFrame* out = c->endFrame();
        if (!out)
            return run;
        if (i == g_saveFrame) {
            // name.png becomes name-gl.png and name-cpu.png
            QString path = g_savePath;
            const int dot = path.lastIndexOf(QLatin1Char('.'));
            path.insert(dot < 0 ? path.size() : dot,
                        backend == GPUCompositor::Backend::OpenGL ? QStringLiteral("-gl") : QStringLiteral("-cpu"));
            QImage image;
            if (c->downloadFrameToQImage(out, image))
                image.save(path);
        }
    }
    run.seconds = timer.elapsed() / 1000.0;
    run.cpuSeconds = MeasuredChild::ownCpuSeconds() - cpuBefore;
    run.ok = true;
    return run;
}

Run runFfmpeg(const QString& dir, const QString& arrow, bool toYuv, int frames)
{
    const QString zoomExpr = QStringLiteral("1.5");
    const QString graph =
        QStringLiteral(
            "[0:v]crop=w=iw/%1:h=ih/%1:x='(iw-ow)/2+(iw-ow)/2*sin(t*0.9)':y='(ih-oh)/2',"
            "scale=1728:972,format=rgba[screen];"
            "[1:v]hflip,scale=384:288,format=rgba[camera];"
            "color=c=0x1f2938:s=1920x1080:r=30[bg];"
            "[bg][screen]overlay=96:54[a];[a][camera]overlay=1498:734[b];"
            "[b][2:v]overlay=x='960+800*sin(t*0.9)':y='540+320*sin(t*1.3)'[c];"
            "[c]drawtext=fontfile=%2:text='A caption drawn over every frame of the benchmark':"
            "fontsize=48:fontcolor=white:box=1:boxcolor=black@0.5:boxborderw=10:"
            "x=(w-tw)/2:y=h*0.87,format=%3[out]")
            .arg(zoomExpr, kFont, toYuv ? "yuv420p" : "bgra");
    const QByteArray screen = (dir + "/screen.nv12").toLocal8Bit();
    const QByteArray camera = (dir + "/camera.nv12").toLocal8Bit();
    const QByteArray cursor = arrow.toLocal8Bit();
    const QByteArray filter = graph.toLocal8Bit();
    const QByteArray count = QByteArray::number(frames);
    const std::vector<const char*> argv = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
        "-f", "rawvideo", "-pix_fmt", "nv12", "-s", "1920x1080", "-r", "30", "-stream_loop", "-1", "-i", screen.constData(),
        "-f", "rawvideo", "-pix_fmt", "nv12", "-s", "640x480", "-r", "30", "-stream_loop", "-1", "-i", camera.constData(),
        "-loop", "1", "-r", "30", "-i", cursor.constData(),
        "-filter_complex", filter.constData(), "-map", "[out]", "-frames:v", count.constData(),
        "-f", "null", "-", nullptr};
    Run run;
    QElapsedTimer timer;
    timer.start();
    const MeasuredChild::Result result = MeasuredChild::run(argv);
    run.seconds = timer.elapsed() / 1000.0;
    run.cpuSeconds = result.cpuSeconds;
    run.ok = result.exitedCleanly;
    return run;
}

void print(const char* name, const Run& run, int frames, double reference)
{
    if (!run.ok) {
        std::printf("%-22s failed\n", name);
        return;
    }
    const double fps = frames / run.seconds;
    std::printf("%-22s %8.1f fps  %6.2f s wall  %6.2f s CPU", name, fps, run.seconds, run.cpuSeconds);
    if (reference > 0)
        std::printf("  %5.2fx ffmpeg", fps / reference);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    int frames = 600;
    QByteArray only; // "gl", "cpu" or "ffmpeg": run that one alone (for profiling)
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--frames")
            frames = std::max(30, atoi(argv[i + 1]));
        if (QByteArray(argv[i]) == "--only")
            only = argv[i + 1];
        if (QByteArray(argv[i]) == "--save-frame" && i + 2 < argc) {
            g_saveFrame = atoi(argv[i + 1]);
            g_savePath = QString::fromLocal8Bit(argv[i + 2]);
        }
    }
    auto wanted = [&](const char* name) { return only.isEmpty() || only == name; };
    QTemporaryDir dir;
    PixelBufferRef screenBuffer = makeNv12(kWidth, kHeight, 0);
    PixelBufferRef cameraBuffer = makeNv12(kCameraWidth, kCameraHeight, 7);
    if (!dir.isValid() || !writeRaw(dir.filePath("screen.nv12"), *screenBuffer)
        || !writeRaw(dir.filePath("camera.nv12"), *cameraBuffer)) {
        std::fprintf(stderr, "cannot write the input files\n");
        return 1;
    }
    auto screen = GPUFrame::createFromPixelBuffer(screenBuffer.get(), kWidth, kHeight);
    auto camera = GPUFrame::createFromPixelBuffer(cameraBuffer.get(), kCameraWidth, kCameraHeight);
    const QString mouseDir = qEnvironmentVariable("KORVANTA_SOURCE_DIR", QStringLiteral(".")) + "/core/resources/mouse/000/";
    CursorImagePaths cursors;
    cursors.cursorStyleId = "000";
    cursors.arrowPath = mouseDir + "Arrow.png";

    std::printf("%d frames of 1920x1080 on %d threads\n", frames, QThread::idealThreadCount());
    for (bool yuv : {false, true}) {
        const char* target = yuv ? "YUV 4:2:0" : "BGRA";
        std::printf("-- to %s\n", target);
        double reference = 0;
        if (wanted("ffmpeg")) {
            const Run ffmpeg = runFfmpeg(dir.path(), cursors.arrowPath, yuv, frames);
            reference = ffmpeg.ok ? frames / ffmpeg.seconds : 0;
            print("ffmpeg -filter_complex", ffmpeg, frames, 0);
        }
        if (wanted("gl"))
            print("GL compositor", composeFrames(GPUCompositor::Backend::OpenGL, yuv, frames,
                                                 screen.get(), camera.get(), cursors), frames, reference);
        if (wanted("cpu"))
            print("CPU compositor", composeFrames(GPUCompositor::Backend::Cpu, yuv, frames,
                                                  screen.get(), camera.get(), cursors), frames, reference);
    }
    return 0;
}
