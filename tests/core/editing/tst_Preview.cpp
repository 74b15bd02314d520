#include "capture/PixelBuffer.h"
#include "compose/GPUFrame.h"
#include "compose/gl/GPUCompositorGL.h"
#include "editing/AudioPlayer.h"
#include "editing/Preview.h"
#include "project/RecordMetadata.h"
#include "BarcodeProject.h"
#include "CapturedMessages.h"
#include "GlDriverPin.h"
#include "TestEnvironment.h"
#include "TimeBarcode.h"

#include <QDir>
#include <QRegularExpression>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace {

// Copies a composed BGRA picture out of its buffer.
QImage imageOf(const GPUFrame& frame)
{
    const PixelBuffer* buffer = frame.pixelBuffer;
    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(image.scanLine(y), buffer->planeData(0) + qsizetype(y) * buffer->planeStride(0),
                    size_t(frame.width) * 4);
    return image;
}

class PreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.create(m_dir.path()));
        m_metadata = QSharedPointer<RecordMetadata>::create();
        ASSERT_TRUE(m_metadata->load(m_fixture.projectPath()));
        QObject::connect(&m_preview, &Preview::previewFrameReady, &m_preview,
                         [this](Preview::Frame frame) {
                             // Like a display, hold the last few frames. Each is read when it
                             // arrives and again when it is let go: a picture drawn over while
                             // held reads differently.
                             const std::optional<qint64> atOnce = frame ? barcodeOf(frame) : std::nullopt;
                             QMutexLocker lock(&m_framesMutex);
                             m_frames.append(frame);
                             m_barcodesAtOnce.append(atOnce.value_or(-1));
                             m_held.append(frame);
                             if (m_held.size() > kHeld) {
                                 std::set<const PixelBuffer*> buffers;
                                 for (const Preview::Frame& held : m_held)
                                     if (held)
                                         buffers.insert(held->pixelBuffer);
                                 m_heldBuffersShared += buffers.size() != size_t(m_held.size()) ? 1 : 0;
                                 m_held.removeFirst();
                             }
                             m_frames.last() = nullptr; // only the held ones keep their picture
                             m_shownTimes.append(frame ? frame->ptsMs : -1);
                         },
                         Qt::DirectConnection);
    }

    bool start()
    {
        PreviewConfig config;
        config.metadata = m_metadata;
        config.audioBackend = AudioPlayerConfig::Backend::Pumped;
        config.timeSource = [this] { return m_nowMs.load(); };
        const bool ok = m_preview.init(config);
        if (ok)
            pinLoadedGlDrivers();
        return ok;
    }

    // Plays periods of 10 ms as the device would ask, waiting wallMs between them (10: about
    // real time; more gives the drawing time on a loaded machine).
    void play(int periods, int wallMs = 10)
    {
        std::vector<qint16> buffer(480 * 2);
        for (int i = 0; i < periods; ++i) {
            m_nowMs += 10;
            m_preview.audioPlayer()->pump(buffer.data(), 480);
            QThread::msleep(wallMs);
        }
    }

    QList<Preview::Frame> frames()
    {
        QMutexLocker lock(&m_framesMutex);
        return m_frames;
    }
    void clearFrames()
    {
        QMutexLocker lock(&m_framesMutex);
        m_frames.clear();
        m_barcodesAtOnce.clear();
        m_shownTimes.clear();
        m_held.clear();
    }
    // The barcodes of the frames shown, read as each arrived (-1: none readable).
    QList<qint64> barcodes()
    {
        QMutexLocker lock(&m_framesMutex);
        return m_barcodesAtOnce;
    }
    QList<qint64> shownTimes()
    {
        QMutexLocker lock(&m_framesMutex);
        return m_shownTimes;
    }
    std::optional<qint64> barcodeOf(const Preview::Frame& frame)
    {
        const QImage image = imageOf(*frame);
        return TimeBarcode::read(image, m_fixture.screenRectIn(image.size()));
    }
    bool waitForFrames(int count, int timeoutMs = 5000)
    {
        return TestEnvironment::waitFor([&] { return frames().size() >= count; }, timeoutMs);
    }

    QTemporaryDir m_dir;
    BarcodeProject m_fixture;
    QSharedPointer<RecordMetadata> m_metadata;
    Preview m_preview;

    // The frame sink uses the members below: the engine's threads stop first.
    void TearDown() override { m_preview.uninit(); }
    std::atomic<qint64> m_nowMs{5000000};
    QMutex m_framesMutex;
    static constexpr int kHeld = 6;
    QList<Preview::Frame> m_frames;
    QList<qint64> m_barcodesAtOnce;
    QList<qint64> m_shownTimes;
    QList<Preview::Frame> m_held;
    int m_heldBuffersShared = 0;
};

TEST_F(PreviewTest, SetUpNeedsLayers)
{
    CapturedMessages messages;
    EXPECT_TRUE(m_preview.isPause());
    PreviewConfig config;
    config.metadata = QSharedPointer<RecordMetadata>::create();
    config.metadata->setCanvasSize(QSize(320, 180));
    config.audioBackend = AudioPlayerConfig::Backend::Pumped;
    EXPECT_FALSE(m_preview.init(config));
    EXPECT_EQ(messages.count(QtCriticalMsg, QStringLiteral("[Preview] 元数据无图层")), 1);
    EXPECT_EQ(messages.count(QtCriticalMsg, QStringLiteral("[Preview] 解码器初始化失败")), 1);
    EXPECT_TRUE(m_preview.isPause());

    ASSERT_TRUE(start());
    EXPECT_TRUE(m_preview.isPause()) << "the engine starts paused";
    EXPECT_EQ(m_preview.convertDecodeMsToRealMs(2000), 1500) << "a cut source time maps to its cut";
    EXPECT_EQ(m_preview.convertDecodeMsToRealMs(3000), 1750);
    m_preview.uninit();
    EXPECT_TRUE(m_preview.isPause());
}

TEST_F(PreviewTest, PlaybackFramesShowTheSourceAtTheClock)
{
    ASSERT_TRUE(start());
    m_preview.firstPeek(); // as the editor does on opening
    ASSERT_TRUE(waitForFrames(1));
    m_preview.seekToFrameByMs(0);
    QThread::msleep(100);
    clearFrames();
    m_preview.togglePause();
    play(380); // the whole edit: 1500 + 750 + 1400 ms
    EXPECT_TRUE(m_preview.isPause()) << "stopped at the end";
    QMutexLocker lock(&m_framesMutex);
    // The pictures are drawn at the pumped clock's pace: a busy machine drops some of them
    // (what is checked below is that those drawn show the source at the clock).
#if defined(KORVANTA_SANITIZE)
    ASSERT_GT(m_barcodesAtOnce.size(), 75);
#else
    ASSERT_GT(m_barcodesAtOnce.size(), 110);
#endif
    EXPECT_EQ(m_heldBuffersShared, 0) << "every frame held has its own picture";
    int read = 0;
    int late = 0;
    for (int i = 0; i < m_barcodesAtOnce.size(); ++i) {
        const qint64 barcode = m_barcodesAtOnce[i];
        const qint64 clock = m_shownTimes[i];
        if (barcode < 0)
            continue;
        ++read;
        // The source frame nearest to the clock's source time (at most half a frame ahead):
        // within one frame of the timeline (two source frames in the slice at speed 2).
        // A machine too busy to decode in time may show a frame late now and then, never far.
        const qint64 speed = clock >= 2500 && clock < 4000 ? 2 : 1;
        EXPECT_LE(barcode, clock + 17) << clock;
        EXPECT_GT(barcode, clock - 150 * speed) << clock;
        late += barcode <= clock - 34 * speed ? 1 : 0;
        const bool cut = (barcode >= 1500 && barcode < 2500) || (barcode >= 4000 && barcode < 4600);
        EXPECT_FALSE(cut) << barcode;
    }
    EXPECT_GT(read, m_barcodesAtOnce.size() * 9 / 10);
    EXPECT_LE(late, read / 20) << "frames more than one frame behind the clock";
    // KEEP_PREVIEW_FRAME=<file.png> keeps the last picture for a look.
    if (!m_held.isEmpty() && m_held.last() && qEnvironmentVariableIsSet("KEEP_PREVIEW_FRAME"))
        imageOf(*m_held.last()).save(qEnvironmentVariable("KEEP_PREVIEW_FRAME"));
    // Frames still held when playback ended were not drawn over either.
    for (int i = 0; i < m_held.size(); ++i)
        EXPECT_EQ(barcodeOf(m_held[i]).value_or(-1), m_barcodesAtOnce[m_barcodesAtOnce.size() - m_held.size() + i]);
}

TEST_F(PreviewTest, ALayerStartingLaterDoesNotHoldTheOthersBack)
{
    // A camera whose first frame is at 1 s of the recording.
    const QString late = m_dir.filePath(QStringLiteral("camera_late.mp4"));
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("ffmpeg"),
                                   {"-v", "error", "-y", "-i", QDir(m_fixture.assetsDir()).filePath("camera_0.mp4"),
                                    "-c", "copy", "-output_ts_offset", "1", late}),
              0);
    m_metadata->setLayerVideoPath(QStringLiteral("camera_layer"), late);
    ASSERT_TRUE(start());
    m_preview.firstPeek();
    ASSERT_TRUE(waitForFrames(1));
    m_preview.seekToFrameByMs(0);
    QThread::msleep(100);
    clearFrames();
    m_preview.togglePause();
    play(60, 25);
    m_preview.togglePause();
    const QList<qint64> times = shownTimes();
    ASSERT_GT(times.size(), 20) << "the screen plays while the camera has not begun";
    EXPECT_LT(times.first(), 300);
    const QList<qint64> shown = barcodes();
    for (int i = 0; i < shown.size(); ++i) {
        EXPECT_LE(shown[i], times[i] + 17); // the nearest frame, at most half a frame ahead
        EXPECT_GT(shown[i], times[i] - 150);
    }
}

// Sum of channel differences in a rectangle.
qint64 difference(const QImage& a, const QImage& b, const QRect& rect)
{
    qint64 sum = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum;
}

TEST_F(PreviewTest, ThreadsDrawFromTheirOwnCopyOfTheEdit)
{
    ASSERT_TRUE(start());
    m_preview.firstPeek();
    ASSERT_TRUE(waitForFrames(1));
    const QImage before = m_preview.getCurrentFrameAsQImage(true);
    ASSERT_FALSE(before.isNull());
    m_metadata->modifyLayerShadow(0.0f); // the GUI thread edits the project
    const QImage untouched = m_preview.getCurrentFrameAsQImage(true);
    EXPECT_EQ(difference(before, untouched, before.rect()), 0) << "not seen until the edit is handed over";

    m_preview.refreshCurrentFrame();
    const QImage after = m_preview.getCurrentFrameAsQImage(true);
    EXPECT_GT(difference(before, after, before.rect()), 1000) << "the shadows are gone once it is";
}

TEST_F(PreviewTest, PeeksAreThrottledAndReuseNearbyLayers)
{
    ASSERT_TRUE(start());
    m_preview.firstPeek();
    ASSERT_TRUE(waitForFrames(1));
    EXPECT_EQ(barcodes().first(), 0);

    // Ten requests within a few ms: the first wakes the peek thread, the newest is drawn.
    QThread::msleep(50);
    clearFrames();
    for (int i = 1; i <= 10; ++i)
        m_preview.peekFrameByMs(i * 100);
    ASSERT_TRUE(waitForFrames(1));
    QThread::msleep(200);
    const QList<qint64> burst = barcodes();
    ASSERT_LE(burst.size(), 2);
    EXPECT_EQ(burst.last(), 1000);

    // 80 ms from the last decoded peek: its layers again, at the new time.
    clearFrames();
    m_preview.peekFrameByMs(1080);
    ASSERT_TRUE(waitForFrames(1));
    EXPECT_EQ(shownTimes().last(), 1080);
    EXPECT_EQ(barcodes().last(), 1000);
    // 150 ms away: decoded again.
    QThread::msleep(50);
    clearFrames();
    m_preview.peekFrameByMs(1150);
    ASSERT_TRUE(waitForFrames(1));
    EXPECT_EQ(barcodes().last(), 1167) << "the first frame at or after 1150";
}

TEST_F(PreviewTest, RecoversFromALostDeviceWherePlaybackStood)
{
    // The GPU pipeline may draw on the processor here, whose compositor never loses its
    // device: hand the preview OpenGL compositors, which can be marked lost.
    QList<GPUCompositorGL*> made;
    GPUCompositor::setMakerForTesting([&made](GPUCompositor::Backend) {
        auto gl = std::make_unique<GPUCompositorGL>();
        made.append(gl.get());
        return std::unique_ptr<GPUCompositor>(std::move(gl));
    });
    struct RestoreMaker {
        ~RestoreMaker() { GPUCompositor::setMakerForTesting({}); }
    } restoreMaker;
    std::atomic<qint64> position{-1};
    QObject::connect(&m_preview, &Preview::realTimeChanged, &m_preview, [&position](qlonglong t) { position = t; },
                     Qt::DirectConnection);

    ASSERT_TRUE(start());
    ASSERT_EQ(made.size(), 1);
    m_preview.firstPeek();
    ASSERT_TRUE(waitForFrames(1));
    m_preview.seekToFrameByMs(300);
    QThread::msleep(100);
    m_preview.togglePause();
    play(30, 20);
    ASSERT_TRUE(waitForFrames(2));

    CapturedMessages messages;
    made.last()->markDeviceLostForTesting();
    // The device keeps asking while the recovery waits for the GUI thread: scheduled once.
    play(10, 20);
    ASSERT_TRUE(TestEnvironment::waitFor(
        [&] { return messages.count(QtWarningMsg, QStringLiteral("GPU 设备丢失恢复完成")) == 1; }, 5000));
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("[Preview] 检测到 GPU 设备丢失，正在调度恢复...")), 1);
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("[Preview] GPU 设备丢失恢复开始...")), 1);
    EXPECT_EQ(messages.count(QtCriticalMsg, QStringLiteral("重新初始化失败")), 0);
    const qint64 lostAt = position.load();
    qint64 restoredTo = -1;
    for (const CapturedMessages::Message& m : messages.messages()) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("GPU 设备丢失恢复完成，已恢复到 (\\d+) ms")).match(m.text);
        if (match.hasMatch())
            restoredTo = match.captured(1).toLongLong();
    }
    EXPECT_NEAR(restoredTo, lostAt, 20) << "where the clock stood at the last request";
    EXPECT_GT(lostAt, 600);
    ASSERT_EQ(made.size(), 2) << "a new compositor";
    EXPECT_FALSE(made.last()->isDeviceLost());
    EXPECT_FALSE(m_preview.isPause()) << "playing again, as before the loss";

    // It plays on from there, on the new compositor.
    clearFrames();
    play(15, 20);
    ASSERT_TRUE(waitForFrames(1));
    const QList<qint64> shown = barcodes();
    const QList<qint64> times = shownTimes();
    ASSERT_GE(shown.first(), 0);
    EXPECT_GE(times.first(), lostAt);
    EXPECT_LT(times.first(), lostAt + 200);
    EXPECT_LE(shown.first(), times.first() + 17);
    EXPECT_GT(shown.first(), times.first() - 150);

    // Paused, the recovery keeps it paused at the same place.
    m_preview.togglePause();
    const qint64 pausedAt = position.load();
    messages.clear();
    m_preview.recoverFromDeviceLoss();
    EXPECT_TRUE(m_preview.isPause());
    EXPECT_EQ(made.size(), 3);
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("GPU 设备丢失恢复完成")), 1);
    clearFrames();
    m_preview.togglePause();
    // The clock runs only while the test pumps it, and a frame is shown when the clock reaches
    // its due time, the compose time ahead: pumped until the first one shows (an instrumented
    // build composes several times slower, so its first frame is due later).
#if defined(KORVANTA_SANITIZE)
    constexpr qint64 kResumedWithinMs = 200;
#else
    constexpr qint64 kResumedWithinMs = 120;
#endif
    play(5, 20);
    for (int i = 0; i < 100 && frames().isEmpty(); ++i)
        play(1, 20);
    ASSERT_TRUE(waitForFrames(1));
    EXPECT_GE(shownTimes().first(), pausedAt);
    EXPECT_LT(shownTimes().first(), pausedAt + kResumedWithinMs);
}

} // namespace
