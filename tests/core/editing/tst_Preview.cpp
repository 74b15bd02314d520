#include "capture/PixelBuffer.h"
#include "compose/GPUFrame.h"
#include "editing/AudioPlayer.h"
#include "editing/Preview.h"
#include "project/RecordMetadata.h"
#include "BarcodeProject.h"
#include "CapturedMessages.h"
#include "TestEnvironment.h"
#include "TimeBarcode.h"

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
                             QMutexLocker lock(&m_framesMutex);
                             m_frames.append(frame);
                         },
                         Qt::DirectConnection);
    }

    bool start()
    {
        PreviewConfig config;
        config.metadata = m_metadata;
        config.audioBackend = AudioPlayerConfig::Backend::Pumped;
        config.timeSource = [this] { return m_nowMs.load(); };
        return m_preview.init(config);
    }

    // Plays periods of 10 ms in about real time, as the device would ask.
    void play(int periods)
    {
        std::vector<qint16> buffer(480 * 2);
        for (int i = 0; i < periods; ++i) {
            m_nowMs += 10;
            m_preview.audioPlayer()->pump(buffer.data(), 480);
            QThread::msleep(10);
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
    std::atomic<qint64> m_nowMs{5000000};
    QMutex m_framesMutex;
    QList<Preview::Frame> m_frames;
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
    m_preview.seekToFrameByMs(0);
    QThread::msleep(100);
    m_preview.togglePause();
    play(330); // the whole edit: 1500 + 750 + 1400 ms
    EXPECT_TRUE(m_preview.isPause()) << "stopped at the end";
    const QList<Preview::Frame> shown = frames();
    ASSERT_GT(shown.size(), 150);
    std::set<const PixelBuffer*> buffers;
    int read = 0;
    for (const Preview::Frame& frame : shown) {
        ASSERT_TRUE(frame);
        buffers.insert(frame->pixelBuffer);
        const std::optional<qint64> barcode = barcodeOf(frame);
        if (!barcode)
            continue;
        ++read;
        // The newest source frame at or before the clock's source time: within one frame.
        EXPECT_LE(*barcode, frame->ptsMs + 1) << frame->ptsMs;
        EXPECT_GT(*barcode, frame->ptsMs - 34) << frame->ptsMs;
        const bool cut = (*barcode >= 1500 && *barcode < 2500) || (*barcode >= 4000 && *barcode < 4600);
        EXPECT_FALSE(cut) << *barcode;
    }
    EXPECT_GT(read, shown.size() * 9 / 10);
    EXPECT_EQ(buffers.size(), size_t(shown.size())) << "every frame handed out has its own picture";
}

TEST_F(PreviewTest, PeeksAreThrottledAndReuseNearbyLayers)
{
    ASSERT_TRUE(start());
    m_preview.firstPeek();
    ASSERT_TRUE(waitForFrames(1));
    EXPECT_EQ(barcodeOf(frames().first()), 0);

    // Ten requests within a few ms: the first wakes the peek thread, the newest is drawn.
    QThread::msleep(50);
    clearFrames();
    for (int i = 1; i <= 10; ++i)
        m_preview.peekFrameByMs(i * 100);
    ASSERT_TRUE(waitForFrames(1));
    QThread::msleep(200);
    const QList<Preview::Frame> burst = frames();
    ASSERT_LE(burst.size(), 2);
    EXPECT_EQ(barcodeOf(burst.last()), 1000);

    // 80 ms from the last decoded peek: its layers again, at the new time.
    clearFrames();
    m_preview.peekFrameByMs(1080);
    ASSERT_TRUE(waitForFrames(1));
    EXPECT_EQ(frames().last()->ptsMs, 1080);
    EXPECT_EQ(barcodeOf(frames().last()), 1000);
    // 150 ms away: decoded again.
    QThread::msleep(50);
    clearFrames();
    m_preview.peekFrameByMs(1150);
    ASSERT_TRUE(waitForFrames(1));
    const std::optional<qint64> decoded = barcodeOf(frames().last());
    ASSERT_TRUE(decoded);
    EXPECT_NEAR(double(*decoded), 1167.0, 1.0) << "the first frame at or after 1150";
}

} // namespace
