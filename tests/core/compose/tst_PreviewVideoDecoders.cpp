#include "compose/NearestFrame.h"
#include "compose/PeekVideoDecoder.h"
#include "compose/PlaybackVideoDecoder.h"
#include "CapturedMessages.h"
#include "MediaFixture.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// 4 s at 30 fps with a key frame every 30 frames (each whole second).
class PreviewVideoDecoders : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_video = s_dir->filePath(QStringLiteral("layer.mp4"));
        const int rc = TestEnvironment::run(
            QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=4", "-c:v",
             "libx264", "-preset", "ultrafast", "-g", "30", "-keyint_min", "30", "-sc_threshold", "0",
             "-pix_fmt", "yuv420p", s_video});
        ASSERT_EQ(rc, 0);
        // The same with one key frame only, at the start.
        s_longGop = s_dir->filePath(QStringLiteral("long_gop.mp4"));
        ASSERT_EQ(TestEnvironment::run(QStringLiteral("ffmpeg"),
                                       {"-v", "error", "-y", "-f", "lavfi", "-i",
                                        "testsrc2=size=320x240:rate=30:duration=4", "-c:v", "libx264", "-preset",
                                        "ultrafast", "-g", "300", "-keyint_min", "300", "-sc_threshold", "0",
                                        "-pix_fmt", "yuv420p", s_longGop}),
                  0);
        s_audioOnly = s_dir->filePath(QStringLiteral("sound.m4a"));
        ASSERT_TRUE(MediaFixture::makeAudio(s_audioOnly, 0.5));
    }
    static void TearDownTestSuite() { delete s_dir; }

    static qint64 frameMs(const DecodeFrame& frame)
    {
        return av_rescale_q(frame.pts, frame.frame->time_base, AVRational{1, 1000});
    }
    // Takes every frame the decoder delivers within the time, freeing each.
    static QList<qint64> drain(PlaybackVideoDecoder& decoder, int count, int timeoutMs = 5000)
    {
        QList<qint64> times;
        QElapsedTimer timer;
        timer.start();
        while (times.size() < count && timer.elapsed() < timeoutMs) {
            const DecodeFrame frame = decoder.getFrame(0);
            if (!frame.frame) {
                QThread::msleep(1);
                continue;
            }
            times.append(frameMs(frame));
            decoder.freeFrame(frame);
        }
        return times;
    }

    static inline QTemporaryDir* s_dir = nullptr;
    static inline QString s_video;
    static inline QString s_longGop;
    static inline QString s_audioOnly;
};

TEST_F(PreviewVideoDecoders, InitFailuresNameTheFile)
{
    CapturedMessages messages;
    PeekVideoDecoder missing;
    EXPECT_FALSE(missing.init({s_dir->filePath(QStringLiteral("none.mp4")), false, nullptr}));
    EXPECT_EQ(messages.count(QtCriticalMsg, QStringLiteral("avformat_open_input fail, path: ")), 1);
    PeekVideoDecoder soundOnly;
    EXPECT_FALSE(soundOnly.init({s_audioOnly, false, nullptr}));
    EXPECT_EQ(messages.count(QtCriticalMsg, QStringLiteral("cannot find video stream, path: ") + s_audioOnly), 1);
}

TEST_F(PreviewVideoDecoders, HardwareRequestFallsBackToSoftware)
{
    CapturedMessages messages;
    PeekVideoDecoder decoder;
    ASSERT_TRUE(decoder.init({s_video, true, nullptr}));
    if (!decoder.isHardware()) {
        EXPECT_EQ(messages.count(QtInfoMsg, QStringLiteral("will try use cpu")), 1);
        EXPECT_EQ(messages.count(QtInfoMsg, QStringLiteral("成功初始化软件解码器:")), 1);
    }
    const DecodeFrame first = decoder.peekFrameByMs(0);
    ASSERT_TRUE(first.frame);
    EXPECT_EQ(frameMs(first), 0);
}

TEST_F(PreviewVideoDecoders, PeekFindsTheNearestFrame)
{
    PeekVideoDecoder decoder;
    ASSERT_TRUE(decoder.init({s_video, false, nullptr}));
    struct Case {
        qint64 ms;
        qint64 expected;
    };
    // Frames every 33.3 ms: the nearest, a tie (50, 150, 550) going to the later.
    for (const Case& c : {Case{0, 0}, Case{500, 500}, Case{510, 500}, Case{520, 533}, Case{2999, 3000}, Case{40, 33},
                          Case{49, 33}, Case{51, 67}, Case{50, 67}, Case{150, 167}, Case{550, 567}, Case{0, 0}}) {
        const DecodeFrame frame = decoder.peekFrameByMs(c.ms);
        ASSERT_TRUE(frame.frame) << c.ms;
        EXPECT_NEAR(frameMs(frame), c.expected, 1) << c.ms;
        EXPECT_EQ(frame.ptsMs, -1.0f);
        EXPECT_EQ(frame.mediaType, 0);
    }
    CapturedMessages messages;
    EXPECT_FALSE(decoder.peekFrameByMs(9000).frame);
    EXPECT_EQ(messages.count(QtCriticalMsg, QStringLiteral("[Decoder] peek 读帧失败 ms: 9000")), 1);
    EXPECT_EQ(messages.count(QtDebugMsg, QStringLiteral("[Decoder] peek 未取到帧 ms: 9000")), 1);
}

TEST_F(PreviewVideoDecoders, PeekDecodingOnGivesThePicturesASeekGives)
{
    // Scrubbing forward inside a group of pictures decodes on from the last peek; a fresh
    // decoder seeks for each. The pictures must be the same.
    const auto luma = [](const DecodeFrame& frame) {
        QByteArray bytes;
        const AVFrame* f = frame.frame.get();
        for (int y = 0; y < f->height; ++y)
            bytes.append(reinterpret_cast<const char*>(f->data[0] + y * f->linesize[0]), f->width);
        return bytes;
    };
    PeekVideoDecoder scrubbing;
    ASSERT_TRUE(scrubbing.init({s_video, false, nullptr}));
    for (qint64 ms : {100, 300, 310, 320, 900, 1500, 1700, 1690, 1680, 3950}) {
        const DecodeFrame on = scrubbing.peekFrameByMs(ms);
        PeekVideoDecoder fresh;
        ASSERT_TRUE(fresh.init({s_video, false, nullptr}));
        const DecodeFrame sought = fresh.peekFrameByMs(ms);
        ASSERT_TRUE(on.frame && sought.frame) << ms;
        EXPECT_EQ(on.pts, sought.pts) << ms;
        EXPECT_TRUE(luma(on) == luma(sought)) << ms;
    }
}

TEST_F(PreviewVideoDecoders, PlaybackDeliversInOrderAndHoldsFiveAhead)
{
    PlaybackVideoDecoder decoder;
    ASSERT_TRUE(decoder.init({s_video, false, nullptr}));
    decoder.start();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return decoder.getFrame(4).frame != nullptr; }, 5000));
    QThread::msleep(100);
    EXPECT_FALSE(decoder.getFrame(5).frame) << "the cache holds five frames";
    for (unsigned i = 0; i < 5; ++i) {
        const DecodeFrame frame = decoder.getFrame(i);
        EXPECT_NEAR(frameMs(frame), qint64(i) * 100 / 3, 1);
        EXPECT_NEAR(frame.ptsMs, float(i) * 100.0f / 3.0f, 0.01f);
    }
    const QList<qint64> times = drain(decoder, 40);
    ASSERT_EQ(times.size(), 40);
    for (int i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], qint64(i) * 100 / 3, 1);
}

TEST_F(PreviewVideoDecoders, SeekEmptiesCacheAndRestartsAfterEnd)
{
    PlaybackVideoDecoder decoder;
    ASSERT_TRUE(decoder.init({s_video, false, nullptr}));
    decoder.start();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return decoder.getFrame(4).frame != nullptr; }, 5000));
    decoder.seek(2500);
    const QList<qint64> afterSeek = drain(decoder, 3);
    ASSERT_EQ(afterSeek.size(), 3);
    EXPECT_EQ(afterSeek.first(), 2500) << "decoding resumes at the key frame before the target; nothing before the target is kept";

    // Run to the end: the thread idles, then a seek to 0 starts again.
    decoder.setRequireMs(3900);
    drain(decoder, 200, 2000);
    EXPECT_FALSE(decoder.getFrame(0).frame);
    QThread::msleep(50);
    EXPECT_FALSE(decoder.getFrame(0).frame) << "nothing after the end";
    decoder.setRequireMs(0);
    decoder.seek(0);
    const QList<qint64> restarted = drain(decoder, 2);
    ASSERT_EQ(restarted.size(), 2);
    EXPECT_EQ(restarted.first(), 0);
}

TEST_F(PreviewVideoDecoders, SeekFarIntoAGroupOfPicturesDecodesOnToTheTarget)
{
    // The target lies 2.5 s past the only key frame: nothing on the way may be skipped.
    PlaybackVideoDecoder decoder;
    ASSERT_TRUE(decoder.init({s_longGop, false, nullptr}));
    decoder.setRequireMs(2500);
    decoder.start();
    decoder.seek(2500);
    const QList<qint64> times = drain(decoder, 3);
    ASSERT_EQ(times.size(), 3);
    EXPECT_EQ(times[0], 2500);
    EXPECT_EQ(times[1], 2533);
    EXPECT_EQ(times[2], 2567);
}

TEST_F(PreviewVideoDecoders, FarBehindDecodesKeyFramesOnly)
{
    PlaybackVideoDecoder decoder;
    ASSERT_TRUE(decoder.init({s_video, false, nullptr}));
    decoder.setRequireMs(3500);
    decoder.start();
    const QList<qint64> times = drain(decoder, 40, 3000);
    ASSERT_FALSE(times.isEmpty());
    // Key frames 0, 1000 and 2000 are more than a second behind 3500: between them nothing is
    // decoded; from the key frame at 3000 on every frame is. Frames the required position has
    // already passed may be let go before they are taken.
    for (qint64 t : times) {
        if (t < 3000)
            EXPECT_EQ(t % 1000, 0) << t;
    }
    const qsizetype firstAhead = std::find_if(times.begin(), times.end(), [](qint64 t) { return t > 3500; })
        - times.begin();
    ASSERT_LT(firstAhead + 1, times.size());
    for (qsizetype i = firstAhead; i + 1 < times.size(); ++i)
        EXPECT_NEAR(times[i + 1] - times[i], 33, 1) << times[i];
}

// At 60 fps every third picture begins exactly at a whole millisecond, and a stamp held as a
// float misses it by a rounding error: the tie still goes to the later picture, and the first
// moment a picture stands is the one at which it has begun.
TEST(NearestFrame, TiesAtWholeMillisecondsGoToTheLaterPicture)
{
    const double half = 500.0 / 60;
    struct Case {
        float ptsMs;
        qint64 firstMs;
    };
    for (const Case& c : {Case{1683.3334f, 1675}, Case{1700.f, 1692}, Case{1716.6666f, 1709}, Case{17.f, 9},
                          Case{0.f, -8}}) {
        EXPECT_EQ(NearestFrame::firstMomentMs(c.ptsMs, half), c.firstMs) << c.ptsMs;
        EXPECT_TRUE(NearestFrame::begun(c.ptsMs, double(c.firstMs), half)) << c.ptsMs;
        EXPECT_FALSE(NearestFrame::begun(c.ptsMs, double(c.firstMs - 1), half)) << c.ptsMs;
        // The picture before it no longer stands there.
        EXPECT_FALSE(NearestFrame::reaches(c.ptsMs - 2 * half, double(c.firstMs), half)) << c.ptsMs;
        EXPECT_TRUE(NearestFrame::reaches(c.ptsMs - 2 * half, double(c.firstMs - 1), half)) << c.ptsMs;
    }
}

} // namespace
