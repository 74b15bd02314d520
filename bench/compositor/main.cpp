// Composes the same 1920 x 1080 scene through the CPU and the GL compositors, to BGRA and to
// YUV 4:2:0, and through an ffmpeg -filter_complex graph doing the same work in its fastest
// form: a busy desktop (every frame new, read from the same raw NV12 file by both sides) with
// rounded corners and a shadow, a 2x zoom from 2 s to 3 s before the end with a blur while it
// enters and leaves, a mirrored rounded camera with a shadow, a moving pointer and a caption.
// The zoom holds its centre (the pointer moves inside the zoomed part), so neither side draws
// motion blur. Each side runs as a process of its own; wall time, CPU time per frame and peak
// memory are printed side by side with the ratios to ffmpeg.
//   bench_compositor [--frames 600] [--only ffmpeg|cpu|gl] [--save-frame N path.png]
#include "BusyDesktop.h"
#include "MeasuredChild.h"
#include "ShadowedBackground.h"

#include "capture/PixelBuffer.h"
#include "capture/PixelBufferRef.h"
#include "compose/CursorImagePaths.h"
#include "compose/GPUCompositor.h"
#include "compose/GPUFrame.h"
#include "compose/GPULayerInfo.h"
#include "compose/GPUMouseInfo.h"
#include "compose/GPUSubtitleInfo.h"
#include "compose/ScreenZoomAnimator.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <iterator>
#include <cstdio>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kCameraWidth = 640;
constexpr int kCameraHeight = 480;
constexpr int kFps = 30;
constexpr int kDistinctFrames = 60; // two seconds of the busy desktop, played in a loop
const char* const kFont = "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf";
const char* const kCaption = "A caption drawn over every frame of the benchmark";

// Where the layers sit, in output pixels: the screen fitted with a margin, the camera in the
// lower right corner.
const QRect kScreenRect(96, 54, 1728, 972);
const QRect kCameraRect(1498, 734, 384, 288);
constexpr double kScreenCorner = 0.03; // times half the shorter side
constexpr double kCameraCorner = 1;
constexpr float kCursorBaseScale = 1.5f;

// The pointer circles inside the middle of the screen, well within the zoomed half.
QPointF pointerAt(int frame)
{
    const double t = frame / double(kFps);
    return QPointF(0.5 + 0.15 * std::sin(t * 0.9), 0.5 + 0.12 * std::sin(t * 1.3));
}

ZoomEvent zoomEvent(int frames)
{
    ZoomEvent zoom;
    zoom.setStartMs(2000);
    zoom.setEndMs(qint64(frames) * 1000 / kFps - 3000);
    zoom.setZooms(2);
    return zoom;
}

// Frames [begin, end) in which the zoom blurs as it enters and as it leaves, and the frame at
// which it has left.
struct ZoomFrames
{
    int enterBegin = 0, enterEnd = 0, exitBegin = 0, exitEnd = 0;
};

ZoomFrames zoomFrames(int frames)
{
    const ZoomEvent zoom = zoomEvent(frames);
    const ScreenZoomAnimator::Config config;
    const auto frameAt = [](qint64 ms) { return int((ms * kFps + 999) / 1000); };
    return {frameAt(zoom.startMs()), frameAt(zoom.startMs() + config.enterDurationMs), frameAt(zoom.endMs()),
            frameAt(zoom.endMs() + config.exitDurationMs)};
}

QImage backgroundWithShadows()
{
    return ShadowedBackground::picture(QSize(kWidth, kHeight), QColor(31, 41, 56),
                                       {{kScreenRect, kScreenCorner, 11}, {kCameraRect, kCameraCorner, 0}}, 7);
}

struct Fixture
{
    QString screen, camera, cursor, screenMask, cameraMask, background;
};

bool makeFixture(const QString& dir, Fixture* f)
{
    f->screen = dir + "/screen.nv12";
    f->camera = dir + "/camera.nv12";
    f->cursor = qEnvironmentVariable("KORVANTA_SOURCE_DIR", QStringLiteral(".")) + "/core/resources/mouse/000/Arrow.png";
    f->screenMask = dir + "/screen-mask.png";
    f->cameraMask = dir + "/camera-mask.png";
    f->background = dir + "/background.png";
    return BusyDesktop::write(f->screen, BusyDesktop::Picture::Screen, QSize(kWidth, kHeight), kFps, kDistinctFrames,
                              BusyDesktop::Container::RawNv12)
        && BusyDesktop::write(f->camera, BusyDesktop::Picture::Camera, QSize(kCameraWidth, kCameraHeight), kFps,
                              kDistinctFrames, BusyDesktop::Container::RawNv12)
        && QFile::exists(f->cursor) && ShadowedBackground::roundedMask(kScreenRect.size(), kScreenCorner).save(f->screenMask)
        && ShadowedBackground::roundedMask(kCameraRect.size(), kCameraCorner).save(f->cameraMask)
        && backgroundWithShadows().save(f->background);
}

// --- our side: runs in a process of its own (--side cpu|gl) ---

// Reads NV12 frames from a raw file one after another, from the start again at its end, into
// new buffers as a decoder hands them out.
class RawNv12Reader
{
public:
    RawNv12Reader(const QString& path, int width, int height)
        : m_file(path)
        , m_width(width)
        , m_height(height)
    {
        m_file.open(QIODevice::ReadOnly);
    }

    PixelBufferRef next()
    {
        auto buffer = PixelBufferRef::adopt(PixelBuffer::create(PixelBuffer::Format::NV12VideoRange, m_width, m_height));
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (readInto(buffer.get()))
                return buffer;
            m_file.seek(0);
        }
        return {};
    }

private:
    bool readInto(PixelBuffer* buffer)
    {
        for (int plane = 0; plane < 2; ++plane) {
            const int rowBytes = buffer->planeWidth(plane) * buffer->planeBytesPerPixel(plane);
            for (int y = 0; y < buffer->planeHeight(plane); ++y)
                if (m_file.read(reinterpret_cast<char*>(buffer->planeData(plane) + y * buffer->planeStride(plane)), rowBytes)
                    != rowBytes)
                    return false;
        }
        return true;
    }

    QFile m_file;
    int m_width;
    int m_height;
};

int composeFrames(GPUCompositor::Backend backend, bool toYuv, int frames, const Fixture& fixture, int saveFrame,
                  const QString& savePath)
{
    auto c = GPUCompositor::create(backend);
    CursorImagePaths cursors;
    cursors.cursorStyleId = "000";
    cursors.arrowPath = fixture.cursor;
    if (!c->initialize(QSize(kWidth, kHeight)) || !c->setCursorImagesFromPaths(cursors) || !c->initSubtitleRenderer(kFont))
        return 2;
    c->setCursorBaseScale(kCursorBaseScale);
    RawNv12Reader screens(fixture.screen, kWidth, kHeight);
    RawNv12Reader cameras(fixture.camera, kCameraWidth, kCameraHeight);
    ScreenZoomAnimator animator;
    const QList<ZoomEvent> events{zoomEvent(frames)};
    auto yuv = PixelBufferRef::adopt(PixelBuffer::create(PixelBuffer::Format::I420, kWidth, kHeight));
    GPUSubtitleInfo caption;
    caption.text = QString::fromLatin1(kCaption);
    caption.rect = SubtitleRect{0.1f, 0.85f, 0.8f, 0.1f};
    caption.showBackground = true;
    const QSizeF canvas(kWidth, kHeight);
    const auto fraction = [&](const QRect& r) {
        return QRectF(r.x() / canvas.width(), r.y() / canvas.height(), r.width() / canvas.width(), r.height() / canvas.height());
    };

    for (int i = 0; i < frames; ++i) {
        const PixelBufferRef screenBuffer = screens.next();
        const PixelBufferRef cameraBuffer = cameras.next();
        if (!screenBuffer || !cameraBuffer)
            return 3;
        const auto screen = GPUFrame::createFromPixelBuffer(screenBuffer.get(), kWidth, kHeight);
        const auto camera = GPUFrame::createFromPixelBuffer(cameraBuffer.get(), kCameraWidth, kCameraHeight);
        // The zoom centres on the middle, where the pointer stays: it never has to follow.
        const QPointF middle(0.5, 0.5);
        const ZoomAnimationResult z = animator.calculate(qint64(i) * 1000 / kFps, events, middle, middle);
        c->beginFrame(31 / 255.f, 41 / 255.f, 56 / 255.f, 1);
        GPULayerInfo layer;
        layer.frame = screen.get();
        layer.rect = fraction(kScreenRect);
        layer.cornerRadius = kScreenCorner;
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
        cam.frame = camera.get();
        cam.rect = fraction(kCameraRect);
        cam.cornerRadius = kCameraCorner;
        cam.cornerRectRatio = 4.f / 3.f;
        cam.mirrorHorizontal = true;
        cam.shadowEnabled = true;
        cam.shadowBlur = 0.015f;
        c->composeLayer(cam);
        const QPointF mouse = pointerAt(i);
        c->renderMouse(GPUMouseInfo{float((kScreenRect.x() + kScreenRect.width() * mouse.x()) / canvas.width()),
                                    float((kScreenRect.y() + kScreenRect.height() * mouse.y()) / canvas.height()), 1.f,
                                    false, true, true, 0});
        c->renderSubtitle(caption);
        // YUV as an encoder takes it: straight from the frame, with no BGRA picture.
        if (toYuv) {
            if (!c->endFrameToYUV420(yuv.get()))
                return 4;
            continue;
        }
        GPUFrame* out = c->endFrame();
        if (!out)
            return 4;
        if (i == saveFrame) {
            QImage image;
            if (c->downloadFrameToQImage(out, image))
                image.save(savePath);
        }
    }
    return 0;
}

// --- ffmpeg's side ---

// The same scene as one graph: every filter in the target's own format (packed BGRA or planar
// 4:2:0, overlay told so), scale with its slice threads, the zoom as a cropped part of the
// stream and the blur only on the frames where ours blurs.
QString filterGraph(bool toYuv, int frames)
{
    const ZoomFrames z = zoomFrames(frames);
    const QString layerFormat = toYuv ? QStringLiteral("yuva420p") : QStringLiteral("bgra");
    const QString plainFormat = toYuv ? QStringLiteral("yuv420p") : QStringLiteral("bgra");
    const QString overlayFormat = toYuv ? QStringLiteral("yuv420") : QStringLiteral("rgb");
    const auto scale = [&](const QSize& size, const QString& format) {
        return QStringLiteral("scale=%1:%2:threads=0,format=%3").arg(size.width()).arg(size.height()).arg(format);
    };
    const QPointF cursor(kScreenRect.x(), kScreenRect.y());
    const int cursorHeight = int(20 * kCursorBaseScale * 1.2);
    QString g;
    // The screen: unzoomed, zoomed (centred, as ours holds its centre) with a blur while it
    // enters and leaves, unzoomed again. gblur takes planar pictures only, so the parts that
    // blur are blurred at 4:2:0 before they turn BGRA; the others never leave their format.
    // Each part starts at 0, as concat places the parts one after another.
    struct Part
    {
        int begin, end; // frames; -1: to the end
        bool zoomed, blurred;
    };
    const Part parts[] = {{0, z.enterBegin, false, false},
                          {z.enterBegin, z.enterEnd, true, true},
                          {z.enterEnd, z.exitBegin, true, false},
                          {z.exitBegin, z.exitEnd, true, true},
                          {z.exitEnd, -1, false, false}};
    const int partCount = int(std::size(parts));
    g += QStringLiteral("[0:v]split=%1").arg(partCount);
    for (int i = 0; i < partCount; ++i)
        g += QStringLiteral("[s%1]").arg(i);
    g += QLatin1Char(';');
    for (int i = 0; i < partCount; ++i) {
        const Part& part = parts[i];
        g += QStringLiteral("[s%1]trim=start_frame=%2").arg(i).arg(part.begin);
        if (part.end >= 0)
            g += QStringLiteral(":end_frame=%1").arg(part.end);
        g += QStringLiteral(",setpts=PTS-STARTPTS");
        if (part.zoomed)
            g += QStringLiteral(",crop=iw/2:ih/2");
        if (part.blurred)
            g += QLatin1Char(',') + scale(kScreenRect.size(), QStringLiteral("yuv420p"))
                + QStringLiteral(",gblur=sigma=6:steps=1,format=%1").arg(plainFormat);
        else
            g += QLatin1Char(',') + scale(kScreenRect.size(), plainFormat);
        g += QStringLiteral("[z%1];").arg(i);
    }
    for (int i = 0; i < partCount; ++i)
        g += QStringLiteral("[z%1]").arg(i);
    g += QStringLiteral("concat=n=%1[zoomed];").arg(partCount);
    // Rounded corners by the masks, which with the background and the cursor come in once.
    g += QStringLiteral("[3:v]format=gray,loop=loop=-1:size=1[smask];[zoomed][smask]alphamerge,format=%1[screen];")
             .arg(layerFormat);
    g += QStringLiteral("[1:v]hflip,%1[cam];[4:v]format=gray,loop=loop=-1:size=1[cmask];"
                        "[cam][cmask]alphamerge,format=%2[camera];")
             .arg(scale(kCameraRect.size(), plainFormat), layerFormat);
    g += QStringLiteral("[5:v]format=%1,loop=loop=-1:size=1[bg];").arg(plainFormat);
    g += QStringLiteral("[2:v]scale=-1:%1,format=%2,loop=loop=-1:size=1[arrow];").arg(cursorHeight).arg(layerFormat);
    g += QStringLiteral("[bg][screen]overlay=%1:%2:format=%3[a];[a][camera]overlay=%4:%5:format=%3[b];")
             .arg(kScreenRect.x())
             .arg(kScreenRect.y())
             .arg(overlayFormat)
             .arg(kCameraRect.x())
             .arg(kCameraRect.y());
    g += QStringLiteral("[b][arrow]overlay=x='%1+%2*(0.5+0.15*sin(n/%5*0.9))':y='%3+%4*(0.5+0.12*sin(n/%5*1.3))':"
                        "format=%6[c];")
             .arg(cursor.x())
             .arg(kScreenRect.width())
             .arg(cursor.y())
             .arg(kScreenRect.height())
             .arg(kFps)
             .arg(overlayFormat);
    g += QStringLiteral("[c]drawtext=fontfile=%1:text='%2':fontsize=48:fontcolor=white:borderw=2:bordercolor=black:"
                        "box=1:boxcolor=black@0.5:boxborderw=10:x=(w-tw)/2:y=h*0.87,format=%3[out]")
             .arg(QString::fromLatin1(kFont), QString::fromLatin1(kCaption), toYuv ? QStringLiteral("yuv420p")
                                                                                   : QStringLiteral("bgra"));
    return g;
}

MeasuredChild::Result runFfmpeg(const Fixture& f, bool toYuv, int frames)
{
    const QByteArray screen = f.screen.toLocal8Bit();
    const QByteArray camera = f.camera.toLocal8Bit();
    const QByteArray cursor = f.cursor.toLocal8Bit();
    const QByteArray screenMask = f.screenMask.toLocal8Bit();
    const QByteArray cameraMask = f.cameraMask.toLocal8Bit();
    const QByteArray background = f.background.toLocal8Bit();
    const QByteArray graph = filterGraph(toYuv, frames).toLocal8Bit();
    const QByteArray count = QByteArray::number(frames);
    const QByteArray threads = QByteArray::number(QThread::idealThreadCount());
    const std::vector<const char*> argv = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-filter_complex_threads", threads.constData(),
        "-f", "rawvideo", "-pix_fmt", "nv12", "-s", "1920x1080", "-r", "30", "-stream_loop", "-1", "-i", screen.constData(),
        "-f", "rawvideo", "-pix_fmt", "nv12", "-s", "640x480", "-r", "30", "-stream_loop", "-1", "-i", camera.constData(),
        "-i", cursor.constData(), "-i", screenMask.constData(), "-i", cameraMask.constData(), "-i", background.constData(),
        "-filter_complex", graph.constData(), "-map", "[out]", "-frames:v", count.constData(), "-f", "null", "-", nullptr};
    return MeasuredChild::run(argv);
}

MeasuredChild::Result runOurs(const char* self, const QString& dir, const char* side, bool toYuv, int frames,
                              const QString& savePath)
{
    const QByteArray folder = dir.toLocal8Bit();
    const QByteArray count = QByteArray::number(frames);
    const QByteArray save = savePath.toLocal8Bit();
    std::vector<const char*> argv = {self, "--side", side, "--target", toYuv ? "yuv" : "bgra", "--fixture",
                                     folder.constData(), "--frames", count.constData()};
    if (!savePath.isEmpty() && !toYuv) {
        argv.push_back("--save-frame");
        argv.push_back(save.constData());
    }
    argv.push_back(nullptr);
    return MeasuredChild::run(argv);
}

void print(const char* name, const MeasuredChild::Result& run, int frames, const MeasuredChild::Result* reference)
{
    if (!run.exitedCleanly) {
        std::printf("%-24s failed\n", name);
        return;
    }
    const double cpuMs = run.cpuSeconds * 1000 / frames;
    std::printf("%-24s %7.2f s wall %6.1f fps  %7.2f s CPU %6.2f ms/frame  peak %6.0f MiB", name, run.wallSeconds,
                frames / run.wallSeconds, run.cpuSeconds, cpuMs, run.peakMiB);
    if (reference && reference->exitedCleanly)
        std::printf("  | / ffmpeg: wall %.2f  CPU/frame %.2f  peak %.2f", run.wallSeconds / reference->wallSeconds,
                    run.cpuSeconds / reference->cpuSeconds, run.peakMiB / reference->peakMiB);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    int frames = 600;
    QByteArray only; // "ffmpeg", "cpu" or "gl": run that one alone (for profiling)
    QByteArray side; // set in the child processes
    bool toYuv = false;
    QString fixtureDir;
    int saveFrame = -1;
    QString savePath;
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--frames")
            frames = std::max(150, atoi(argv[i + 1]));
        else if (arg == "--only")
            only = argv[i + 1];
        else if (arg == "--side")
            side = argv[i + 1];
        else if (arg == "--target")
            toYuv = QByteArray(argv[i + 1]) == "yuv";
        else if (arg == "--fixture")
            fixtureDir = QString::fromLocal8Bit(argv[i + 1]);
        else if (arg == "--save-frame" && side.isEmpty() && i + 2 < argc) {
            saveFrame = atoi(argv[i + 1]);
            savePath = QString::fromLocal8Bit(argv[i + 2]);
        } else if (arg == "--save-frame")
            savePath = QString::fromLocal8Bit(argv[i + 1]);
    }
    QGuiApplication app(argc, argv);
    if (!side.isEmpty()) {
        Fixture fixture;
        fixture.screen = fixtureDir + "/screen.nv12";
        fixture.camera = fixtureDir + "/camera.nv12";
        fixture.cursor = qEnvironmentVariable("KORVANTA_SOURCE_DIR", QStringLiteral(".")) + "/core/resources/mouse/000/Arrow.png";
        const int frameToSave = savePath.isEmpty() ? -1 : qEnvironmentVariableIntValue("KORVANTA_BENCH_SAVE_FRAME");
        return composeFrames(side == "gl" ? GPUCompositor::Backend::OpenGL : GPUCompositor::Backend::Cpu, toYuv, frames,
                             fixture, frameToSave, savePath);
    }

    QTemporaryDir dir;
    Fixture fixture;
    if (!dir.isValid() || !makeFixture(dir.path(), &fixture)) {
        std::fprintf(stderr, "cannot make the fixture\n");
        return 1;
    }
    if (saveFrame >= 0)
        qputenv("KORVANTA_BENCH_SAVE_FRAME", QByteArray::number(saveFrame));
    const auto savePathFor = [&](const char* name) {
        if (savePath.isEmpty())
            return QString();
        QString path = savePath;
        const int dot = path.lastIndexOf(QLatin1Char('.'));
        return path.insert(dot < 0 ? path.size() : dot, QStringLiteral("-") + QLatin1String(name));
    };
    auto wanted = [&](const char* name) { return only.isEmpty() || only == name; };
    std::printf("%d frames of 1920x1080 on %d threads; busy desktop, 2x zoom from 2 s to %d s with blur while it moves,\n"
                "rounded camera, shadows, pointer, caption\n",
                frames, QThread::idealThreadCount(), frames / kFps - 3);
    bool allOk = true;
    for (bool yuv : {false, true}) {
        std::printf("-- to %s  (load before %s)\n", yuv ? "YUV 4:2:0" : "BGRA", MeasuredChild::loadAverage().c_str());
        MeasuredChild::Result ffmpeg;
        if (wanted("ffmpeg")) {
            ffmpeg = runFfmpeg(fixture, yuv, frames);
            print("ffmpeg -filter_complex", ffmpeg, frames, nullptr);
        }
        const MeasuredChild::Result* reference = ffmpeg.exitedCleanly ? &ffmpeg : nullptr;
        for (const char* name : {"cpu", "gl"}) {
            if (!wanted(name))
                continue;
            const MeasuredChild::Result ours = runOurs(argv[0], dir.path(), name, yuv, frames, savePathFor(name));
            print(QByteArray(name) == "cpu" ? "CPU compositor" : "GL compositor", ours, frames, reference);
            allOk = allOk && ours.exitedCleanly;
        }
        allOk = allOk && (!wanted("ffmpeg") || ffmpeg.exitedCleanly);
        std::printf("   load after %s\n", MeasuredChild::loadAverage().c_str());
    }
    std::printf("aim: CPU compositor CPU per frame at most 1.0x the graph's\n");
    return allOk ? 0 : 1;
}
