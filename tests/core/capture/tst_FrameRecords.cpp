/*
 * Checks the frame and audio records and the shared part of the capture base classes, with no
 * screen or sound device involved. The records are tested for their defaults, their change signals
 * and the lifetime of the pixel buffer. The abstract capture classes are reached through stubs
 * that never start, so what is measured is the base classes' own setters and defaults.
 */
#include "capture/AudioCapture.h"
#include "capture/AudioData.h"
#include "capture/PixelFrameData.h"
#include "capture/ScreenCapture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Overrides just enough to create an object; the frame rate logic under test stays in
// ScreenCapture.
class StubScreenCapture : public ScreenCapture
{
public:
    bool start(int, const QRect&, QString) override { return false; }
    bool startWindow(qint64, QString) override { return false; }
    void stop() override {}
    bool isCapturing() const override { return false; }
};

class StubAudioCapture : public AudioCapture
{
public:
    StubAudioCapture()
        : AudioCapture(nullptr, true)
    {
    }
    bool start(const QString&) override { return false; }
    void stop() override {}
    bool isCapturing() const override { return false; }
    AudioFormat format() const override { return {}; }
};

} // namespace

TEST(FrameData, FreshFrameHasDocumentedDefaults)
{
    // A frame without a buffer is valid, and its handle and buffer are then both null.
    PixelFrameData frame(nullptr);
    EXPECT_EQ(frame.size(), QSize(-1, -1));
    EXPECT_EQ(frame.geometry(), QRect(0, 0, 0, 0));
    EXPECT_TRUE(frame.geometry().isNull());
    EXPECT_EQ(frame.timestampMs(), 0);
    EXPECT_EQ(frame.sourceType(), FrameData::SourceType_Screen);
    EXPECT_TRUE(frame.layerId().isEmpty());
    EXPECT_EQ(frame.textureFormat(), FrameData::TextureFormat_BGRA8);
    EXPECT_EQ(frame.getPlatformType(), QStringLiteral("linux"));
    EXPECT_EQ(frame.getPlatformTextureHandle(), nullptr);
    EXPECT_EQ(frame.getPixelBuffer(), nullptr);
}

TEST(FrameData, SettersSignalOnlyOnChange)
{
    PixelFrameData frame(nullptr);
    QSignalSpy geometry(&frame, &FrameData::geometryChanged);
    QSignalSpy layer(&frame, &FrameData::layerIdChanged);
    QSignalSpy format(&frame, &FrameData::textureFormatChanged);

    // Equals the default, so it is silent. The second and fourth calls change the value and the
    // third repeats it, which makes two signals.
    frame.setGeometry(QRect(0, 0, 0, 0));
    frame.setGeometry(QRect(0, 0, 10, 10));
    frame.setGeometry(QRect(0, 0, 10, 10));
    frame.setGeometry(QRect(0, 0, 10, 11));
    EXPECT_EQ(geometry.count(), 2);

    frame.setLayerId(QStringLiteral("layer_1"));
    frame.setLayerId(QStringLiteral("layer_1"));
    EXPECT_EQ(layer.count(), 1);

    frame.setTextureFormat(FrameData::TextureFormat_BGRA8);
    EXPECT_EQ(format.count(), 0);
}

TEST(FrameData, HoldsOneReferenceToItsBuffer)
{
    const int liveBefore = PixelBuffer::liveCount();
    PixelBuffer* buffer = PixelBuffer::create(PixelBuffer::Format::BGRA8, 8, 8);
    ASSERT_NE(buffer, nullptr);
    {
        // create() hands the caller one reference and the frame adds its own, giving 2. The
        // frame's destructor drops only its own, so the caller's buffer survives until release().
        PixelFrameData frame(buffer);
        EXPECT_EQ(buffer->referenceCount(), 2);
        EXPECT_EQ(frame.getPlatformTextureHandle(), buffer);
    }
    EXPECT_EQ(buffer->referenceCount(), 1);
    buffer->release();
    EXPECT_EQ(PixelBuffer::liveCount(), liveBefore);
}

TEST(AudioData, DefaultsAndSampleCountRule)
{
    const AudioData block;
    EXPECT_TRUE(block.data.isEmpty());
    EXPECT_EQ(block.sampleCount, 0);
    EXPECT_EQ(block.sampleRate, 48000);
    EXPECT_EQ(block.channels, 2);
    EXPECT_EQ(block.bitsPerSample, 16);
    EXPECT_FALSE(block.isFloat);
    EXPECT_FALSE(block.isNonInterleaved);

    const AudioFormat format;
    // The values are rate, channels, bits, float and non-interleaved.
    EXPECT_EQ(format, (AudioFormat{48000, 2, 16, false, false}));

    struct Case { qsizetype bytes; int channels; int bits; int frames; };
    // Frames are bytes divided by channels times whole bytes per sample: 3840 / (2 * 2) = 960 and
    // 3840 / (1 * 3) = 1280. 3841 leaves a remainder of one byte, which is dropped. With 7 bits or
    // no channels the divisor is 0, and the result must be 0 instead of a division by zero.
    const Case cases[] = {
        {3840, 2, 16, 960},
        {3840, 2, 32, 480},
        {3840, 1, 24, 1280},
        {3841, 2, 16, 960}, // a partial frame does not count
        {3840, 2, 7, 0},    // below 8 bits the divisor is 0
        {3840, 0, 16, 0},
        {0, 2, 16, 0},
    };
    for (const Case& c : cases) {
        AudioData data;
        data.data = QByteArray(c.bytes, '\0');
        data.channels = c.channels;
        data.bitsPerSample = c.bits;
        // The fields are plain members, so the count follows them only when this is called after
        // they are set.
        data.updateSampleCount();
        EXPECT_EQ(data.sampleCount, c.frames) << c.bytes << " bytes, " << c.channels << " ch, " << c.bits << " bits";
    }
}

TEST(ScreenCapture, FrameRateIsClampedAndSignalledOnChange)
{
    StubScreenCapture capture;
    EXPECT_EQ(capture.screenIndex(), -1);
    EXPECT_TRUE(capture.layerId().isEmpty());
    QSignalSpy spy(&capture, &ScreenCapture::captureFpsChanged);

    // 30 is already the default, so nothing is signalled.
    capture.setCaptureFps(30);
    EXPECT_EQ(spy.count(), 0);

    struct Case { int requested; int stored; };
    const Case cases[] = {{0, 1}, {-5, 1}, {121, 120}, {1000, 120}, {60, 60}, {120, 120}, {1, 1}};
    // The cases share one object, so the signal count below depends on their order.
    for (const Case& c : cases) {
        capture.setCaptureFps(c.requested);
        EXPECT_EQ(capture.captureFps(), c.stored) << c.requested;
    }
    // 0 -> 1, -5 -> 1 (no change), 121 -> 120, 1000 (no change), 60, 120, 1.
    EXPECT_EQ(spy.count(), 5);
}

TEST(AudioCapture, BaseDefaults)
{
    StubAudioCapture capture;
    // The base class refuses capture of a single process; a subclass that supports it has to
    // override this.
    EXPECT_FALSE(capture.startWithProcess(1234));
    EXPECT_FALSE(capture.supportsProcessCapture());
    EXPECT_TRUE(capture.hasEstablishedInputFormat());
    EXPECT_EQ(capture.captureType(), AudioCapture::SystemAudio);

    QSignalSpy spy(&capture, &AudioCapture::enabledRecordChanged);
    // Recording is enabled from the start, so only switching it off counts as a change.
    capture.setEnabledRecord(true);
    EXPECT_EQ(spy.count(), 0);
    capture.setEnabledRecord(false);
    EXPECT_EQ(spy.count(), 1);
}
