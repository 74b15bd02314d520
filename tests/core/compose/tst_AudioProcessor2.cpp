// The export's sound: clicks of both recorded tracks must land where their slices put them,
// cut parts must stay silent, and a 2x slice must keep its clicks too.
#include "BarcodeProject.h"
#include "MediaProbe.h"
#include "TestEnvironment.h"

#include "compose/AudioProcessor2.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

namespace {

// Writes the fixture's slices the way the composer drives the processor, frame by frame.
bool exportSound(const BarcodeProject& fixture, const QString& output, bool withMicrophone)
{
    // The muxer is named outright as mp4, so the output's suffix does not decide the format.
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, nullptr, "mp4", output.toUtf8().constData()) < 0)
        return false;
    AudioProcessor2 processor;
    const QDir assets(fixture.assetsDir());
    processor.openSystemSource(assets.filePath(QStringLiteral("system.m4a")));
    if (withMicrophone)
        processor.openMicrophoneSource(assets.filePath(QStringLiteral("microphone.m4a")));
    processor.setOutputFormatContext(context);
    // The stream must exist before avformat_write_header, which writes out the streams the context
    // holds at that moment.
    bool ok = processor.createAudioStream(192000);
    processor.reset();
    ok = ok && avio_open(&context->pb, output.toUtf8().constData(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(context, nullptr) >= 0;
    const int fps = fixture.options().fps;
    qint64 endFrame = -1;
    for (const BarcodeProject::Slice& slice : fixture.options().slices) {
        if (!ok)
            break;
        // The slice's length on the output, in whole milliseconds, is rounded up to whole frames:
        // 750 ms at 30 fps is 22.5 frames and becomes 23.
        const qint64 durationMs = qint64(double(slice.endMs - slice.startMs) / slice.speed);
        const qint64 frames = qint64(std::ceil(fps * durationMs / 1000.0));
        // endFrame is the last frame already used, so -1 makes the first slice start at 0. After
        // 45 frames it is 44, and the next slice starts at frame 45, which is 1500 ms at 30 fps.
        const qint64 startFrame = endFrame + 1;
        endFrame += frames;
        processor.beginSegment(slice.startMs, startFrame * 1000 / fps, slice.endMs, slice.speed);
        for (qint64 k = 1; k <= frames; ++k) {
            // Sound is asked for once per output second, in source time, with the rest at the last
            // frame. A 2x slice of 42 frames at 30 fps asks for 2000 ms at k = 30 and for 2 * 400
            // = 800 ms at k = 42.
            if (k % fps == 0)
                processor.processOnce(qint64(slice.speed * 1000), slice.speed);
            else if (k == frames)
                processor.processOnce(qint64(slice.speed * ((k % fps) * 1000 / fps)), slice.speed);
        }
        processor.endSegment();
    }
    // What the processor still holds has to reach the file before the trailer closes it.
    ok = ok && processor.flush() && av_write_trailer(context) >= 0;
    // The processor was given this context, so it lets go before the context is freed.
    processor.cleanup();
    // The close stands left of && so that it runs after a failure too, and its own error still
    // fails the export.
    ok = avio_closep(&context->pb) >= 0 && ok;
    avformat_free_context(context);
    return ok;
}

} // namespace

// A plain 16-bit sum would wrap: 30000 + 10000 is 40000, which must stop at 32767 instead of
// turning negative.
TEST(AudioProcessor2, MixSaturates)
{
    const struct {
        qint16 a, b, sum;
    } cases[] = {{30000, 10000, 32767}, {-30000, -10000, -32768}, {1000, -250, 750}, {0, 0, 0}};
    for (const auto& c : cases) {
        qint16 a = c.a;
        AudioProcessor2::mixInto(&a, &c.b, 1);
        EXPECT_EQ(a, c.sum) << c.a << "+" << c.b;
    }
}

TEST(AudioProcessor2, ClicksLandAtTheirSliceTimes)
{
    QTemporaryDir dir;
    BarcodeProject fixture;
    BarcodeProject::Options options;
    options.withCamera = false;
    ASSERT_TRUE(fixture.create(dir.path(), options));
    const QString output = dir.filePath(QStringLiteral("sound.mp4"));
    ASSERT_TRUE(exportSound(fixture, output, true));

    const MediaProbe probe = MediaProbe::probe(output);
    const MediaProbe::Stream* audio = probe.firstOfType(QStringLiteral("audio"));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codecName, QStringLiteral("aac"));
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 2);
    // The duration gets a wider margin than the clicks, since AAC is stored in whole blocks of
    // 1024 samples, about 21 ms each at 48 kHz.
    EXPECT_NEAR(probe.duration * 1000, fixture.outputDurationMs(), 60.0);

    int channels = 0;
    const QList<float> sound = MediaProbe::decodeAudio(output, &channels);
    const QList<double> onsets = BarcodeProject::clickOnsetsMs(sound, channels, 48000);
    const QList<double> expected = fixture.expectedClickTimesMs(fixture.options().fps);
    // Clicks are compared by index, so a lost or extra one must end the test here before it shifts
    // all the pairs after it.
    ASSERT_EQ(onsets.size(), expected.size()) << onsets.size();
    for (int i = 0; i < onsets.size(); ++i)
        EXPECT_NEAR(onsets[i], expected[i], 10.0) << "click " << i;
}

TEST(AudioProcessor2, MissingSourceIsDropped)
{
    QTemporaryDir dir;
    AudioProcessor2 processor;
    EXPECT_FALSE(processor.openMicrophoneSource(dir.filePath(QStringLiteral("missing.m4a"))));
    EXPECT_FALSE(processor.hasAudioSource());
    // Not an MP4: refused by the input's format list.
    const QString text = dir.filePath(QStringLiteral("fake.m4a"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name ends in .m4a but the content is a playlist, so the refusal has to come from what
    // the file holds.
    file.write("#EXTM3U\nfile:///etc/passwd\n");
    file.close();
    EXPECT_FALSE(processor.openSystemSource(text));
    EXPECT_FALSE(processor.hasAudioSource());
}

TEST(AudioProcessor2, ALongLeadIsSilenceThatIsNeverHeld)
{
    // Sound stamped 3000 s in, inside an hour's recording: the silence before it is 550 MB of
    // samples, which the reader must not hold.
    QTemporaryDir dir;
    const QString late = dir.filePath(QStringLiteral("late.m4a"));
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("ffmpeg"),
                                   {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=2", "-ac", "2", "-ar",
                                    "48000", "-c:a", "aac", "-output_ts_offset", "3000", late}),
              0);
    constexpr qint64 rate = AudioSourceInfo2::kSampleRate;
    AudioSourceInfo2 source;
    // The second argument counts samples per channel: 3600 s at kSampleRate.
    ASSERT_TRUE(source.open(late, 3600 * rate));
    // Measured after open(), so the difference below is what reading alone adds.
    const qint64 before = TestEnvironment::residentKb();
    // Reads a tenth of a second from sample position first and returns its peak. Samples are
    // widened to int because the absolute value of -32768 does not fit in 16 bits.
    const auto loudest = [&](qint64 first) {
        std::vector<qint16> out(std::size_t(rate / 10) * AudioSourceInfo2::kChannels);
        source.read(first, rate / 10, out.data());
        int peak = 0;
        for (const qint16 sample : out)
            peak = std::max(peak, std::abs(int(sample)));
        return peak;
    };
    EXPECT_EQ(loudest(0), 0);
    EXPECT_LT(TestEnvironment::residentKb() - before, 64 * 1024) << "the lead is not held in memory";
    EXPECT_EQ(loudest(2999 * rate), 0);
    // Half a second into the tone, clear of its start, so silence here would mean the lead was
    // skipped wrongly.
    EXPECT_GT(loudest(3000 * rate + rate / 2), 1000);
    EXPECT_FALSE(source.failed());
}
