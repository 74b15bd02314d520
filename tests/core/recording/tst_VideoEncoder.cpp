/*
 * Tests a video encoder first through its pure calculations (bit rate, threads, timestamps, colour
 * conversion) and then by recording short files and reading them back. The file tests share one
 * course: initialize, start, submit pictures, stop, and only then probe the result. Encoding
 * happens on a worker thread, so a counter fed by the encoder's signal holds the test back
 * whenever frames must not pile up. Captured log messages and signal spies check what the files
 * cannot show, such as refusals and the chosen encoder.
 */
#include "CapturedMessages.h"
#include "MediaProbe.h"
#include "capture/PixelBufferRef.h"
#include "capture/PixelFrameData.h"
#include "SyntheticVideo.h"
#include "recording/BgraToI420.h"
#include "recording/VideoEncoder.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace {

// Fields not set here keep their defaults, and the tests rely on some of them: the first recording
// is expected to report 30 frames per second.
EncoderConfig configFor(const QString& path, int width, int height)
{
    EncoderConfig config;
    config.width = width;
    config.height = height;
    config.outputPath = path;
    config.sourceName = QStringLiteral("layer_1");
    return config;
}

// Hands a picture over as the session does: in a frame object that lives for the call only.
void submit(VideoEncoder& encoder, PixelBuffer* buffer, qint64 timestampMs)
{
    // The frame object is gone when this function returns, so the encoder may queue the pixel
    // buffer but not the address of the frame.
    PixelFrameData frame(buffer);
    encoder.submitFrame(&frame, timestampMs);
}

// Counts encoded frames on the worker's thread and keeps the queue below its limit.
class FrameCounter
{
public:
    explicit FrameCounter(VideoEncoder& encoder)
    {
        // A direct connection runs the lambda on the thread that emits, hence the atomic count. A
        // queued one would need an event loop, which the waiting test does not run. The lambda
        // uses this object, so encoding has to end before the counter is destroyed.
        QObject::connect(&encoder, &VideoEncoder::frameEncoded, &encoder, [this](qlonglong) { ++encoded; },
                         Qt::DirectConnection);
    }
    // Returns once fewer than inFlight frames are unfinished: with 6, at most five are still
    // waiting, and with 1, all have been encoded. Pass only the number of frames that will really
    // be encoded, as the wait has no time limit.
    void waitForRoom(int submitted, int inFlight = 6) const
    {
        while (submitted - encoded.load() >= inFlight)
            QThread::msleep(1);
    }
    std::atomic<int> encoded{0};
};

QString text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

} // namespace

TEST(VideoEncoderRules, HardwareBitRateFollowsResolutionRateAndQuality)
{
    struct Case
    {
        int width, height, fps, qp;
        qint64 base;
        float factor;
        int target;
    };
    // The expected bases scale from 15,000,000 at 1920 x 1080 and 30 fps. 3840 x 2160 at 60 fps
    // would give 120,000,000 and is held to 80,000,000; 640 x 480 would give about 2,222,222 and
    // is raised to 4,000,000. The target is base times factor, but at least 1,000,000: 4,000,000 x
    // 0.2 is only 800,000. The last rows sit on the quality steps, where the factor changes
    // between 14 and 15, 18 and 19, and 23 and 24.
    const Case cases[] = {
        {1920, 1080, 30, 18, 15000000, 0.7f, 10500000},
        {1920, 1080, 30, 28, 15000000, 0.2f, 3000000},
        {3840, 2160, 60, 18, 80000000, 0.7f, 56000000},
        {640, 480, 30, 28, 4000000, 0.2f, 1000000},
        // Formed in single precision: one less than the exact 37333333.1.
        {2560, 1440, 60, 18, 53333333, 0.7f, 37333332},
        {1920, 1080, 30, 14, 15000000, 1.0f, 15000000},
        {1920, 1080, 30, 15, 15000000, 0.7f, 10500000},
        {1920, 1080, 30, 19, 15000000, 0.4f, 6000000},
        {1920, 1080, 30, 23, 15000000, 0.4f, 6000000},
        {1920, 1080, 30, 24, 15000000, 0.2f, 3000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "@" << c.fps << " qp " << c.qp);
        const VideoEncoder::HardwareBitRate rate = VideoEncoder::hardwareBitRate(c.width, c.height, c.fps, c.qp);
        EXPECT_EQ(rate.base, c.base);
        EXPECT_EQ(rate.factor, c.factor);
        EXPECT_EQ(rate.target, c.target);
    }
}

TEST(VideoEncoderRules, ThreadsAndTimestamps)
{
    // One core is left free, within limits of one and four threads: 2 cores give 1 thread, 4 give
    // 3, and 16 still give 4.
    const int ideal[] = {1, 2, 3, 4, 5, 16};
    const int threads[] = {1, 1, 2, 3, 4, 4};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(VideoEncoder::x264ThreadCount(ideal[i]), threads[i]) << "ideal " << ideal[i];

    // Same or earlier time than the last frame: half a frame interval after it.
    EXPECT_EQ(VideoEncoder::nextPresentationTimestamp(100, -1, 1500), 9000);
    // 100 ms is 9000 ticks at 90 kHz. That is not later than the last frame's 9000, so the result
    // is 9000 + 1500 = 10500. In the call before, -1 stands for no earlier frame.
    EXPECT_EQ(VideoEncoder::nextPresentationTimestamp(100, 9000, 1500), 10500);
    EXPECT_EQ(VideoEncoder::nextPresentationTimestamp(90, 9000, 1500), 10500);
    // 101 ms is 9090 ticks, which is later than 9000, so it is used as it is, even though the gap
    // is far below half a frame.
    EXPECT_EQ(VideoEncoder::nextPresentationTimestamp(101, 9000, 1500), 9090);

    // The decode time must rise strictly, so 500 after 500 becomes 501. A picture cannot be shown
    // before it is decoded, so 400 is raised to 501 as well. The last value is updated in place
    // for the next packet.
    qint64 pts = 400, dts = 500, lastDts = 500;
    VideoEncoder::keepDecodeOrder(pts, dts, lastDts);
    EXPECT_EQ(pts, 501);
    EXPECT_EQ(dts, 501);
    EXPECT_EQ(lastDts, 501);
}

// Each colour in a 2 x 2 block, as BT.709 limited range: Y per pixel, Cb and Cr of the block.
TEST(VideoEncoderRules, ColourConversionIsLimitedRangeBt709)
{
    struct Case { const char* name; QRgb rgb; int y, u, v; };
    const Case cases[] = {
        {"black", qRgb(0, 0, 0), 16, 128, 128},       {"white", qRgb(255, 255, 255), 235, 128, 128},
        {"grey", qRgb(128, 128, 128), 126, 128, 128}, {"red", qRgb(255, 0, 0), 63, 102, 240},
        {"green", qRgb(0, 255, 0), 173, 42, 26},      {"blue", qRgb(0, 0, 255), 32, 240, 118},
    };
    for (const Case& c : cases) {
        std::uint8_t bgra[2 * 2 * 4];
        for (int i = 0; i < 4; ++i) {
            // Bytes lie in the order blue, green, red, alpha; swapping the outer two would
            // exchange the results for red and blue.
            bgra[4 * i] = std::uint8_t(qBlue(c.rgb));
            bgra[4 * i + 1] = std::uint8_t(qGreen(c.rgb));
            bgra[4 * i + 2] = std::uint8_t(qRed(c.rgb));
            bgra[4 * i + 3] = 255;
        }
        std::uint8_t y[4], u = 0, v = 0;
        // The strides are in bytes: 8 for two BGRA pixels, 2 for a luma row and 1 for each chroma
        // row. The whole block shares one Cb and one Cr.
        BgraToI420::convert(bgra, 8, 2, 2, y, 2, &u, 1, &v, 1);
        for (std::uint8_t luma : y)
            EXPECT_NEAR(luma, c.y, 1) << c.name;
        EXPECT_NEAR(u, c.u, 1) << c.name;
        EXPECT_NEAR(v, c.v, 1) << c.name;
    }
    // Chroma is the mean of the block: black and white side by side are grey in colour too.
    const std::uint8_t mixed[] = {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255};
    std::uint8_t y[4], u = 0, v = 0;
    BgraToI420::convert(mixed, 8, 2, 2, y, 2, &u, 1, &v, 1);
    EXPECT_EQ(std::vector<int>(y, y + 4), (std::vector<int> {16, 235, 16, 235}));
    EXPECT_EQ(u, 128);
    EXPECT_EQ(v, 128);
}

// A wide picture (converted sixteen pixels at a time where the processor can) gives the bytes
// of the same picture converted one 2 x 2 block at a time, for every width left over.
TEST(VideoEncoderRules, WidePicturesConvertAsTheirBlocksDo)
{
    // In groups of sixteen, 16 leaves nothing over, 18, 34 and 1922 leave two pixels, and 30
    // leaves fourteen.
    for (int width : {16, 18, 30, 34, 1922}) {
        constexpr int kHeight = 4;
        // Eight bytes of padding per row catch code that takes the width for the row length.
        const int stride = 4 * width + 8;
        std::vector<std::uint8_t> bgra(std::size_t(stride) * kHeight);
        // Seeding with the width gives the same bytes on each run, so a failure can be repeated.
        std::srand(unsigned(width));
        for (std::uint8_t& byte : bgra)
            byte = std::uint8_t(std::rand());
        std::vector<std::uint8_t> y(std::size_t(width) * kHeight), u(std::size_t(width / 2) * kHeight / 2), v(u.size());
        BgraToI420::convert(bgra.data(), stride, width, kHeight, y.data(), width, u.data(), width / 2, v.data(), width / 2);
        std::vector<std::uint8_t> blockY(y.size()), blockU(u.size()), blockV(v.size());
        // Converts strips two pixels wide into the same planes. A step of two pixels moves 8 bytes
        // in the source, 2 in luma and 1 in each chroma plane, hence the offsets 4 * x, x and x /
        // 2.
        for (int x = 0; x < width; x += 2)
            BgraToI420::convert(bgra.data() + 4 * x, stride, 2, kHeight, blockY.data() + x, width, blockU.data() + x / 2,
                                width / 2, blockV.data() + x / 2, width / 2);
        // The match must be exact: a rounding difference between the wide and narrow paths would
        // show as a seam at the right edge of a picture.
        EXPECT_EQ(y, blockY) << width;
        EXPECT_EQ(u, blockU) << width;
        EXPECT_EQ(v, blockV) << width;
    }
}

TEST(VideoEncoderFile, FullHdFramesGiveTaggedH264WhoseGreysSurvive)
{
    QTemporaryDir dir;
    // The "assets" folder does not exist yet, so initialize has to create it.
    const QString path = dir.filePath(QStringLiteral("assets/layer_1.mp4"));
    CapturedMessages log;
    VideoEncoder encoder;
    QSignalSpy initialized(&encoder, &VideoEncoder::initialized);
    ASSERT_TRUE(encoder.initialize(configFor(path, 1920, 1080)));
    ASSERT_EQ(initialized.count(), 1);
    EXPECT_EQ(initialized.at(0).at(0).toBool(), true);
    EXPECT_EQ(initialized.at(0).at(1).toString(), QStringLiteral("x264 (H.264)"));
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("找不到编码器: h264_videotoolbox")), 1);
    // No hardware encoder in this FFmpeg: the software one is the ordinary path, named once.
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("回退")), 0);
    EXPECT_EQ(log.count(QtInfoMsg, QStringLiteral("[Encoder] 使用编码器: x264 (H.264)")), 1);
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("(low-CPU mode)")), 1);

    FrameCounter counter(encoder);
    ASSERT_TRUE(encoder.start());
    const int kFrames = 150;
    PixelBufferRef pictures[3];
    for (int i = 0; i < 3; ++i)
        pictures[i] = PixelBufferRef::adopt(SyntheticVideo::makeFrame(1920, 1080, i));
    for (int i = 0; i < kFrames; ++i) {
        counter.waitForRoom(i);
        // Whole milliseconds make the steps uneven (0, 33, 66, 100), as integer division drops the
        // rest.
        submit(encoder, pictures[i % 3].get(), qint64(i) * 1000 / 30);
    }
    // The spy has to exist before stop, and its count is read straight afterwards with no event
    // loop run, so the signal must have arrived by the time stop returns.
    QSignalSpy finished(&encoder, &VideoEncoder::encodingFinished);
    encoder.stop();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(counter.encoded.load(), kFrames);
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("丢帧")), 0);

    const MediaProbe probe = MediaProbe::probe(path, true);
    ASSERT_TRUE(probe.ok);
    ASSERT_EQ(probe.streams.size(), 1);
    const MediaProbe::Stream& video = probe.streams.first();
    EXPECT_EQ(video.codecName, QStringLiteral("h264"));
    // High is requested; ultrafast uses none of High's tools, so x264 signals the smallest
    // profile that holds the stream, which every High decoder plays.
    EXPECT_EQ(video.profile, QStringLiteral("Constrained Baseline"));
    EXPECT_EQ(video.pixelFormat, QStringLiteral("yuv420p"));
    EXPECT_EQ(video.width, 1920);
    EXPECT_EQ(video.height, 1080);
    EXPECT_EQ(video.frameRate, QStringLiteral("30/1"));
    EXPECT_EQ(video.frameCount, kFrames);
    EXPECT_EQ(video.raw.value(QStringLiteral("has_b_frames")).toInt(), 0);
    EXPECT_EQ(text(video.raw, "color_range"), QStringLiteral("tv"));
    EXPECT_EQ(text(video.raw, "color_space"), QStringLiteral("bt709"));
    EXPECT_EQ(text(video.raw, "color_transfer"), QStringLiteral("bt709"));
    EXPECT_EQ(text(video.raw, "color_primaries"), QStringLiteral("bt709"));
    // 150 frames at 30 per second last 5 seconds.
    EXPECT_NEAR(probe.duration, 5.0, 0.05);
    EXPECT_TRUE(MediaProbe::hasFragmentIndex(path));

    const QList<QJsonObject> packets = MediaProbe::packets(path);
    ASSERT_EQ(packets.size(), kFrames);
    int sinceKey = 0;
    double lastPts = -1;
    for (const QJsonObject& packet : packets) {
        // Counts the packets since the last key frame. A limit below 30 means a key frame at least
        // once a second at this rate, which bounds how far a player must decode to seek.
        sinceKey = text(packet, "flags").startsWith(QLatin1Char('K')) ? 0 : sinceKey + 1;
        EXPECT_LT(sinceKey, 30);
        // Starting the last time at -1 lets a first packet at time 0 pass the strictly rising
        // check.
        const double pts = text(packet, "pts_time").toDouble();
        EXPECT_GT(pts, lastPts);
        EXPECT_EQ(text(packet, "pts_time"), text(packet, "dts_time")); // no reordering
        lastPts = pts;
    }
    EXPECT_TRUE(text(packets.first(), "flags").startsWith(QLatin1Char('K')));

    QSize size;
    const QByteArray rgb = MediaProbe::decodeVideoFrame(path, 75, &size);
    ASSERT_EQ(size, QSize(1920, 1080));
    for (int band = 0; band < SyntheticVideo::kGreyBands; ++band) {
        // Samples the middle of each grey band, where blur from compression at the band edges does
        // not reach. The decoded picture is packed RGB, so a pixel starts at (y * 1920 + x) * 3.
        const int x = (2 * band + 1) * 1920 / (2 * SyntheticVideo::kGreyBands);
        const int y = 270;
        const auto* pixel = reinterpret_cast<const uchar*>(rgb.constData()) + (y * 1920 + x) * 3;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], SyntheticVideo::greyLevel(band), 2) << "band " << band << " channel " << c;
    }
}

TEST(VideoEncoderFile, QueuedFramesAreEncodedAtStopAndLateCallsIgnored)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("layer_1.mp4"));
    VideoEncoder encoder;
    ASSERT_TRUE(encoder.initialize(configFor(path, 1280, 720)));
    const PixelBufferRef picture = PixelBufferRef::adopt(SyntheticVideo::makeFrame(1280, 720, 0));
    submit(encoder, picture.get(), 0); // before start: ignored
    QSignalSpy finished(&encoder, &VideoEncoder::encodingFinished);
    ASSERT_TRUE(encoder.start());
    // A null frame is ignored and does not count towards the ten expected in the file.
    encoder.submitFrame(nullptr, 10);
    for (int i = 0; i < 10; ++i) // the queue's limit: nothing is dropped
        submit(encoder, picture.get(), 100 + i * 33);
    // Nothing waits for the worker here, so stop itself must encode what is still queued before it
    // closes the file.
    encoder.stop();
    submit(encoder, picture.get(), 1000); // after stop: ignored
    encoder.stop();
    EXPECT_EQ(finished.count(), 1);
    // A stopped encoder cannot be started again; each recording needs a new one.
    EXPECT_FALSE(encoder.start());

    const MediaProbe probe = MediaProbe::probe(path, true);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.streams.value(0).frameCount, 10);
}

TEST(VideoEncoderFile, FramesOfOtherSizesAreScaledToTheConfiguredSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("layer_1.mp4"));
    VideoEncoder encoder;
    FrameCounter counter(encoder);
    ASSERT_TRUE(encoder.initialize(configFor(path, 640, 360)));
    ASSERT_TRUE(encoder.start());
    // Mixes the configured size with larger, smaller, odd and barely different ones, then returns
    // to the first, so scaling set up for one size must not be reused for the next.
    const QSize sizes[] = {{640, 360}, {1280, 720}, {320, 180}, {333, 211}, {1920, 1080}, {642, 362}, {640, 360}};
    int submitted = 0;
    for (const QSize& size : sizes) {
        const PixelBufferRef picture = PixelBufferRef::adopt(SyntheticVideo::makeFrame(size.width(), size.height(), 0));
        // Waiting until the previous frames are encoded hands the sizes over one at a time.
        counter.waitForRoom(submitted, 1);
        submit(encoder, picture.get(), submitted * 40);
        ++submitted;
    }
    encoder.stop();
    EXPECT_EQ(counter.encoded.load(), submitted);

    QSize size;
    // Counting from zero, picture 3 is the 333 x 211 one, whose odd sides and different shape make
    // it the hardest to scale.
    const QByteArray rgb = MediaProbe::decodeVideoFrame(path, 3, &size);
    ASSERT_EQ(size, QSize(640, 360));
    const int band = 8;
    const int x = (2 * band + 1) * 640 / (2 * SyntheticVideo::kGreyBands);
    const auto* pixel = reinterpret_cast<const uchar*>(rgb.constData()) + (90 * 640 + x) * 3;
    EXPECT_NEAR(pixel[1], SyntheticVideo::greyLevel(band), 3);
}

TEST(VideoEncoderFile, TimesStartAtTheFirstFrameGrowAndSkipPauses)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("layer_1.mp4"));
    VideoEncoder encoder;
    FrameCounter counter(encoder);
    EncoderConfig config = configFor(path, 320, 240);
    config.useHardware = false;
    CapturedMessages log;
    ASSERT_TRUE(encoder.initialize(config));
    // With hardware switched off in the config, the log must not mention it, neither as
    // information nor as a warning.
    EXPECT_EQ(log.count(QtInfoMsg, QStringLiteral("硬件")) + log.count(QtWarningMsg, QStringLiteral("硬件")), 0);
    ASSERT_TRUE(encoder.start());
    // A second start while recording is refused and must leave the running recording untouched.
    EXPECT_FALSE(encoder.start());
    const PixelBufferRef picture = PixelBufferRef::adopt(SyntheticVideo::makeFrame(320, 240, 0));
    const qint64 times[] = {500, 533, 533};
    int submitted = 0;
    for (qint64 t : times) {
        counter.waitForRoom(submitted, 1);
        submit(encoder, picture.get(), t);
        ++submitted;
    }
    // Lets the worker finish the three frames first, so that the pause cannot affect a frame still
    // in the queue.
    counter.waitForRoom(submitted, 1);
    encoder.pause();
    submit(encoder, picture.get(), 600); // paused: dropped
    encoder.resume();
    // The encoder does not take the pause out of the times itself: 700 ms stays 0.700000 in the
    // file, so the caller has to supply times already adjusted.
    submit(encoder, picture.get(), 700);
    encoder.stop();

    const QList<QJsonObject> packets = MediaProbe::packets(path);
    // The third time traced: 533 ms is 47970 ticks, and adding 1500 gives 49470, which divided by
    // 90000 is 0.549667. The frame sent at 600 while paused must leave no entry.
    QStringList ptsTimes;
    for (const QJsonObject& packet : packets)
        ptsTimes << text(packet, "pts_time");
    // 533 ms twice: the second gets half a frame interval (1500 ticks at 90 kHz) more.
    EXPECT_EQ(ptsTimes.join(QLatin1Char(' ')).toStdString(), "0.500000 0.533000 0.549667 0.700000");
}

TEST(VideoEncoderFile, RefusalsAndFailuresAreReported)
{
    QTemporaryDir dir;
    CapturedMessages log;
    VideoEncoder encoder;
    EXPECT_FALSE(encoder.start());
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("编码器未初始化")), 1);

    // The assets folder cannot be a folder: a file of that name is in the way.
    QFile blocker(dir.filePath(QStringLiteral("assets")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSignalSpy initialized(&encoder, &VideoEncoder::initialized);
    EXPECT_FALSE(encoder.initialize(configFor(dir.filePath(QStringLiteral("assets/layer_1.mp4")), 320, 240)));
    // A failed initialize still emits its signal once, with false and an empty encoder name.
    ASSERT_EQ(initialized.count(), 1);
    EXPECT_FALSE(initialized.at(0).at(0).toBool());
    EXPECT_TRUE(initialized.at(0).at(1).toString().isEmpty());
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("无法打开输出文件:")), 1);
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("创建输出文件失败")), 1);
    EXPECT_EQ(encoder.encoderTypeName(), QStringLiteral("Unknown"));

    // The same object can be initialised after a failure, but not after a success.
    ASSERT_TRUE(encoder.initialize(configFor(dir.filePath(QStringLiteral("layer_1.mp4")), 320, 240)));
    EXPECT_FALSE(encoder.initialize(configFor(dir.filePath(QStringLiteral("layer_2.mp4")), 320, 240)));
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("编码器已初始化")), 1);
    // One signal from the failure and one from the success; the refused third call emits none.
    EXPECT_EQ(initialized.count(), 2);
    QSignalSpy finished(&encoder, &VideoEncoder::encodingFinished);
    encoder.stop(); // never started: nothing to finish
    EXPECT_EQ(finished.count(), 0);
}
