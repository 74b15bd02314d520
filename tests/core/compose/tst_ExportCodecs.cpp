// The export's decoder set and video encoder on real files: forward-only reading by source
// time, backgrounds, and the H.264 stream's settings.
#include "MediaFixture.h"
#include "MediaProbe.h"

#include "compose/GPUCompositor.h"
#include "compose/VideoDecoderManager.h"
#include "compose/VideoEncoderManager.h"
#include "project/RecordMetadata.h"

#include <QDir>
#include <QTemporaryDir>

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

namespace {

// The time of the frame last read, turned from the stream's time base into milliseconds and
// rounded to the nearest: the second frame at 30 fps gives 33.
qint64 shownMs(const VideoSourceInfo& source)
{
    return av_rescale_q(source.currentPts, source.formatContext->streams[source.videoStreamIndex]->time_base,
                        AVRational{1, 1000});
}

} // namespace

// Opens a project with one usable video layer and two that must be skipped, then asks for a series
// of times and compares the frame each leaves current. The second half repeats one read through a
// compositor.
TEST(VideoDecoderManager, ReadsForwardToTheFrameNearestTheTime)
{
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("screen.mp4"));
    ASSERT_TRUE(MediaFixture::makeVideo(video, 1.0, QSize(160, 90), 30));
    RecordMetadata project;
    ASSERT_TRUE(project.initialize(QStringLiteral("p"), dir.path()));
    LayerSnapshot screen;
    screen.layerId = QStringLiteral("screen");
    screen.layerType = 0;
    screen.isVisible = true;
    // The other two layers are copies of the screen layer, so each differs only in its id and in
    // the one thing that should rule it out.
    LayerSnapshot missing = screen;
    missing.layerId = QStringLiteral("missing");
    LayerSnapshot image = screen;
    image.layerId = QStringLiteral("picture");
    image.layerType = 2;
    for (const LayerSnapshot& layer : {screen, missing, image})
        project.addInitialLayer(layer);
    project.setLayerVideoPath(QStringLiteral("screen"), video);
    project.setLayerVideoPath(QStringLiteral("missing"), dir.filePath(QStringLiteral("gone.mp4")));
    // The picture layer gets the same valid video file, so it is its layerType that leaves it out
    // and not a file that can't be opened.
    project.setLayerVideoPath(QStringLiteral("picture"), video);

    VideoDecoderManager decoders;
    decoders.setComposeMode(0);
    EXPECT_EQ(decoders.getDecoderStr(), QStringLiteral("CPU"));
    ASSERT_TRUE(decoders.openVideoSources(&project));
    ASSERT_EQ(decoders.sources().size(), 1u); // the missing file and the image layer are left out
    VideoSourceInfo& source = *decoders.sources().front();
    EXPECT_EQ(decoders.getDecoderStr(), QStringLiteral("CPU"));

    // Frames every 33.3 ms: the nearest is taken, and reading never goes back.
    const struct {
        // At 40 ms the frames at 33 and 67 are the neighbours, and 33 is nearer; at 55 it is 67.
        // Asking for 10 afterwards keeps 67. Past the end the last frame, 29 * 33.3 = 967, stays,
        // and a second request there must succeed too.
        qint64 askMs;
        qint64 shown;
    } reads[] = {{0, 0}, {40, 33}, {55, 67}, {10, 67}, {500, 500}, {5000, 967}, {6000, 967}};
    for (const auto& r : reads) {
        ASSERT_TRUE(decoders.readLayerFrame(source, r.askMs)) << r.askMs;
        EXPECT_NEAR(double(shownMs(source)), double(r.shown), 1.0) << r.askMs;
        EXPECT_EQ(source.image.size(), QSize(160, 90));
    }

    // With a compositor the picture goes out as a YUV GPU frame of the video's size.
    std::unique_ptr<GPUCompositor> compositor = GPUCompositor::create(GPUCompositor::Backend::Cpu);
    // The output is twice the video's size, so the 160 x 90 checked below can only be the video's
    // own. The compositor is declared before the decoder set that points to it and so outlives it.
    ASSERT_TRUE(compositor->initialize(QSize(320, 180)));
    VideoDecoderManager gpu;
    gpu.setCompositor(compositor.get());
    ASSERT_TRUE(gpu.openVideoSources(&project));
    ASSERT_TRUE(gpu.readLayerGPUFrame(*gpu.sources().front(), 100));
    ASSERT_TRUE(gpu.sources().front()->gpuFrame);
    EXPECT_EQ(gpu.sources().front()->gpuFrame->width, 160);
    EXPECT_EQ(gpu.sources().front()->gpuFrame->height, 90);
}

TEST(VideoDecoderManager, Backgrounds)
{
    VideoDecoderManager decoders;
    decoders.setComposeMode(0);
    // A width of zero is refused even though the colour itself is valid.
    EXPECT_FALSE(decoders.openBackgroundColorSource(QStringLiteral("#102030"), 0, 10));
    ASSERT_TRUE(decoders.openBackgroundColorSource(QStringLiteral("#00000000"), 64, 36));
    EXPECT_EQ(decoders.background()->sourceKey, QStringLiteral("color:#00000000"));
    // The colour string carries alpha first, and full transparency must reach the pixels instead
    // of being drawn as black.
    EXPECT_EQ(qAlpha(decoders.background()->image.pixel(5, 5)), 0);
    EXPECT_FALSE(decoders.openBackgroundColorSource(QStringLiteral("no colour"), 64, 36));
    EXPECT_EQ(decoders.background()->sourceKey, QStringLiteral("color:#00000000")); // kept

    QTemporaryDir dir;
    // The source has no alpha channel, yet the loaded background must be RGBA8888: the format is
    // the same whatever the file holds.
    QImage rgb32(8, 8, QImage::Format_RGB32);
    rgb32.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("bg.png"));
    ASSERT_TRUE(rgb32.save(path));
    ASSERT_TRUE(decoders.openBackgroundImageSource(path, 1, 1));
    EXPECT_EQ(decoders.background()->image.format(), QImage::Format_RGBA8888);
    // A failed open leaves the earlier picture in place, as it does for colours.
    EXPECT_FALSE(decoders.openBackgroundImageSource(dir.filePath(QStringLiteral("none.png")), 1, 1));
    EXPECT_EQ(decoders.background()->sourceKey, path);
}

// Every kind of picture the background page accepts, as another program writes it.
TEST(VideoDecoderManager, BackgroundPicturesOfEachAcceptedFormat)
{
    QTemporaryDir dir;
    const QColor colour(0x20, 0x80, 0xC0);
    for (const char* suffix : {"png", "jpg", "jpeg", "bmp", "webp"}) {
        const QString path = dir.filePath(QStringLiteral("bg.") + QLatin1String(suffix));
        ASSERT_TRUE(MediaFixture::makePicture(path, colour)) << suffix;
        VideoDecoderManager decoders;
        decoders.setComposeMode(0);
        // The 1 x 1 passed here does not scale the picture, which keeps its own 64 x 36.
        ASSERT_TRUE(decoders.openBackgroundImageSource(path, 1, 1)) << suffix;
        const QImage& image = decoders.background()->image;
        EXPECT_EQ(image.size(), QSize(64, 36)) << suffix;
        // Lossy formats come back within a few steps of the colour.
        const QColor shown = image.pixelColor(32, 18);
        EXPECT_NEAR(shown.red(), colour.red(), 6) << suffix;
        EXPECT_NEAR(shown.green(), colour.green(), 6) << suffix;
        EXPECT_NEAR(shown.blue(), colour.blue(), 6) << suffix;
    }
}

TEST(VideoEncoderManager, StreamSettingsAndErrors)
{
    // Quality 7 lies outside the known steps and gets 18, the same as quality 1.
    const std::pair<int, int> crfs[] = {{0, 14}, {1, 18}, {2, 23}, {3, 28}, {7, 18}};
    for (const auto& [quality, crf] : crfs)
        EXPECT_EQ(VideoEncoderManager::crfForQuality(quality), crf) << quality;

    VideoEncoderManager idle;
    EXPECT_TRUE(idle.flush()); // never opened: nothing to do
    EXPECT_FALSE(idle.createVideoStream());
    // The error text is compared word for word, so rewording the message means changing this line
    // as well.
    EXPECT_EQ(idle.lastError(), QStringLiteral("输出格式上下文未设置"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odd.mp4"));
    AVFormatContext* context = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&context, nullptr, "mp4", path.toUtf8().constData()), 0);
    VideoEncoderManager encoder;
    // Odd on purpose: 4:2:0 video needs even sides, so 161 x 91 must grow to 162 x 92.
    encoder.width = 161;
    encoder.height = 91;
    encoder.fps = 30;
    encoder.quality = 3;
    encoder.formatContext = context;
    ASSERT_TRUE(encoder.initialize());
    // The context is set before this call, which fails without one, and the header comes after it
    // because it lists the streams.
    ASSERT_TRUE(encoder.createVideoStream());
    EXPECT_EQ(encoder.width, 162);
    EXPECT_EQ(encoder.height, 92);
    ASSERT_GE(avio_open(&context->pb, path.toUtf8().constData(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(context, nullptr), 0);
    // An empty picture must be refused without harming the stream, as the ten real frames that
    // follow show.
    EXPECT_FALSE(encoder.encodeVideoFrame(QImage(), 0));
    EXPECT_EQ(encoder.lastError(), QStringLiteral("尝试编码空帧"));
    // Pictures use the rounded size and not the one asked for.
    QImage picture(162, 92, QImage::Format_ARGB32);
    for (int i = 0; i < 10; ++i) {
        picture.fill(QColor(20 * i, 100, 200));
        ASSERT_TRUE(encoder.encodeVideoFrame(picture, i)) << encoder.lastError().toStdString();
    }
    // Ten frames have already gone in at this point; the frame count read back below shows that
    // the call neither lost nor repeated one.
    EXPECT_TRUE(encoder.initSoftwareEncoderFallback());
    EXPECT_FALSE(encoder.isHardwareActive());
    // Frames still held by the encoder must be written before the trailer, and the encoder lets go
    // of the context before it is freed.
    ASSERT_TRUE(encoder.flush());
    EXPECT_GE(av_write_trailer(context), 0);
    encoder.cleanup();
    avio_closep(&context->pb);
    avformat_free_context(context);

    // The finished file is read back by a separate probe, so the settings are checked in what was
    // written and not in the encoder's fields.
    const MediaProbe probe = MediaProbe::probe(path, true);
    const MediaProbe::Stream* video = probe.firstOfType(QStringLiteral("video"));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->width, 162);
    EXPECT_EQ(video->height, 92);
    EXPECT_EQ(video->frameCount, 10);
    EXPECT_EQ(video->profile, QStringLiteral("High"));
    EXPECT_EQ(video->raw.value(QStringLiteral("color_primaries")).toString(), QStringLiteral("bt709"));
}
