/*
 * Decodes short generated sound files and finds a click in the output to prove that no samples are
 * lost or shifted. A decoder is initialised, started and then polled: a frame is taken, its
 * samples are copied and it is handed back to be freed. The pts counts samples at 48000 per
 * second, so the first pts plus an index into the collected samples gives a position in the file.
 * The last test drives the resampler by itself with one hand-made frame.
 */
#include "compose/AudioDecoder.h"
#include "compose/AudioResampler.h"
#include "CapturedMessages.h"
#include "MediaFixture.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

struct Decoded {
    qint64 firstPts = -1;
    QList<qint16> samples; // interleaved stereo
};

// Takes frames until count sample frames arrived, freeing each.
Decoded drain(AudioDecoder& decoder, qint64 count, int timeoutMs = 5000)
{
    Decoded out;
    QElapsedTimer timer;
    timer.start();
    // Two values make one sample frame, hence the halving. The time limit ends the loop if the
    // decoder stalls or runs out, so callers check how much arrived. Whole frames are appended, so
    // the result can exceed count.
    while (out.samples.size() / 2 < count && timer.elapsed() < timeoutMs) {
        if (!decoder.hasValidFrame()) {
            // Gives the decode thread time to fill the cache.
            QThread::msleep(1);
            continue;
        }
        const DecodeFrame frame = decoder.getNextFrame();
        if (out.firstPts < 0)
            out.firstPts = frame.pts;
        // S16 is interleaved, so both channels lie in the first plane.
        const auto* data = reinterpret_cast<const qint16*>(frame.frame->data[0]);
        for (int i = 0; i < frame.frame->nb_samples * 2; ++i)
            out.samples.append(data[i]);
        // Only after the copy, since data points into this frame.
        decoder.freeFrame(frame);
    }
    return out;
}

// Index of the first sample frame whose left channel rises above the level.
qint64 firstLoud(const QList<qint16>& samples, int level = 8000)
{
    // Steps by two to look at the left channel only; the result counts sample frames, and -1 means
    // nothing was loud enough.
    for (qsizetype i = 0; i < samples.size(); i += 2) {
        if (std::abs(samples[i]) > level)
            return i / 2;
    }
    return -1;
}

class PreviewAudioDecoder : public ::testing::Test
{
protected:
    // A click (5 ms of full tone) at 1.0 s in silence, in several encodings.
    static bool makeClickFile(const QString& path, int rate, int channels, const QStringList& codec)
    {
        // The tone peaks near 24575 (0.75 of full scale), well above the default level of 8000,
        // which it passes about 3 samples after 1.0 s at 48000. The inner quotes keep ffmpeg from
        // reading the commas as filter separators.
        const QString graph =
            QStringLiteral("aevalsrc='if(between(t,1.0,1.005),0.75*sin(2*PI*1000*t),0)':s=%1:d=2").arg(rate);
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", graph, "-ac", QString::number(channels)};
        args << codec << path;
        return TestEnvironment::run(QStringLiteral("ffmpeg"), args) == 0;
    }
    QTemporaryDir m_dir;
};

TEST_F(PreviewAudioDecoder, ConvertsOnlyWhatIsNotAlreadyTheDeviceFormat)
{
    struct Case {
        const char* name;
        int rate;
        int channels;
        QStringList codec;
        bool converts;
    };
    // The second file already has the right rate and channel count, but AAC decodes to planar
    // float, so it still needs converting. The third differs in rate and channels too.
    const QList<Case> cases{
        {"s16.mov", 48000, 2, {"-c:a", "pcm_s16le"}, false},
        {"aac48.m4a", 48000, 2, {"-c:a", "aac"}, true},
        {"mono441.m4a", 44100, 1, {"-c:a", "aac"}, true},
    };
    for (const Case& c : cases) {
        const QString path = m_dir.filePath(QString::fromUtf8(c.name));
        ASSERT_TRUE(makeClickFile(path, c.rate, c.channels, c.codec)) << c.name;
        AudioDecoder decoder;
        // Made anew for each file and before init, so exactly one opening message is counted.
        CapturedMessages messages;
        ASSERT_TRUE(decoder.init(path)) << c.name;
        EXPECT_EQ(messages.count(QtInfoMsg, QStringLiteral("[AudioDec] 已打开:")), 1);
        EXPECT_EQ(decoder.isConverting(), c.converts) << c.name;
        const AudioOutFormat format = decoder.getOutFormat();
        EXPECT_EQ(format.channels(), 2);
        EXPECT_EQ(format.sampleFormat, AV_SAMPLE_FMT_S16);
        EXPECT_EQ(format.sampleRate, 48000);
        decoder.start();
        // 90000 sample frames are 1.875 s: past the click, yet short of the 96000 in a two-second
        // file.
        const Decoded sound = drain(decoder, 90000);
        ASSERT_GE(sound.samples.size() / 2, 90000) << c.name;
        EXPECT_LE(sound.firstPts, 0) << c.name;
        // The click sits at 1.0 s of the file: sample 48000 counted from the first pts.
        const qint64 click = firstLoud(sound.samples) + sound.firstPts;
        // A tolerance of 48 samples is 1 ms.
        EXPECT_NEAR(double(click), 48000.0, 48.0) << c.name;
    }
}

TEST_F(PreviewAudioDecoder, SeekDeliversFromTheTargetOnwards)
{
    const QString path = m_dir.filePath(QStringLiteral("click.m4a"));
    ASSERT_TRUE(makeClickFile(path, 48000, 2, {"-c:a", "aac"}));
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.init(path));
    decoder.start();
    // Waits for cached frames first, so the seek has old ones to get rid of.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return decoder.hasValidFrame(); }, 5000));
    decoder.seek(900);
    // Frames already cached may still be read until the decode thread takes the seek.
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        const DecodeFrame f = decoder.getNextFrame();
        // The target of 900 ms is sample 43200. The slack of 2048 is two AAC frames, so anything
        // before 41152 is an old frame: it is freed and the wait goes on, as it does when no frame
        // is ready.
        if (f.frame && f.pts < 900 * 48 - 2048) {
            decoder.freeFrame(f);
            return false;
        }
        return f.frame != nullptr;
    }, 5000));
    // Even from 41152, 9600 sample frames reach 50752, past the click at 48000.
    const Decoded sound = drain(decoder, 9600);
    ASSERT_GE(sound.firstPts, 900 * 48 - 2048);
    // A later start would mean that sound at the target was dropped.
    EXPECT_LE(sound.firstPts, 900 * 48);
    const qint64 click = firstLoud(sound.samples) + sound.firstPts;
    EXPECT_NEAR(double(click), 48000.0, 48.0);
}

TEST_F(PreviewAudioDecoder, FileWithoutSoundFails)
{
    const QString path = m_dir.filePath(QStringLiteral("video.mp4"));
    ASSERT_TRUE(MediaFixture::makeVideo(path, 0.3));
    CapturedMessages messages;
    AudioDecoder decoder;
    EXPECT_FALSE(decoder.init(path));
    EXPECT_EQ(messages.count(QtCriticalMsg, QStringLiteral("cannot find audio stream, path: ") + path), 1);
    // After a failed init the decoder can still be asked: it reports no frame, a null picture and
    // pts -1.
    EXPECT_FALSE(decoder.hasValidFrame());
    EXPECT_FALSE(decoder.getNextFrame().frame);
    EXPECT_EQ(decoder.getNextFrame().pts, -1);
}

TEST(AudioResampler, RescalesPtsToTheOutputRate)
{
    AVChannelLayout mono{};
    AVChannelLayout stereo{};
    av_channel_layout_default(&mono, 1);
    av_channel_layout_default(&stereo, 2);
    AudioResampler resampler;
    ASSERT_TRUE(resampler.init(&mono, AV_SAMPLE_FMT_FLTP, 44100, &stereo, AV_SAMPLE_FMT_S16, 48000));
    AVFrame* in = av_frame_alloc();
    in->sample_rate = 44100;
    in->format = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_copy(&in->ch_layout, &mono);
    // Format, layout and sample count must be set before av_frame_get_buffer, which sizes the
    // buffer from them.
    in->nb_samples = 1024;
    ASSERT_EQ(av_frame_get_buffer(in, 0), 0);
    for (int i = 0; i < 1024; ++i)
        reinterpret_cast<float*>(in->data[0])[i] = 0.25f;
    in->pts = 44100;
    AVFrame* out = resampler.resampleFrame(in);
    ASSERT_TRUE(out);
    // The input pts is one second at 44100, so the output must be one second at 48000.
    EXPECT_EQ(out->pts, 48000);
    EXPECT_EQ(out->sample_rate, 48000);
    EXPECT_EQ(out->ch_layout.nb_channels, 2);
    EXPECT_GT(out->nb_samples, 0);
    // 1024 * 48000 / 44100 is 1114.6, rounded up to 1115. The resampler may hold some samples back
    // for its filter, so fewer are accepted.
    EXPECT_LE(out->nb_samples, 1115);
    av_frame_free(&out);
    av_frame_free(&in);
    av_channel_layout_uninit(&mono);
    av_channel_layout_uninit(&stereo);

    AudioResampler unset;
    CapturedMessages messages;
    AVFrame* any = av_frame_alloc();
    // Without init the call logs once and returns null; the input frame still belongs to the
    // caller, who frees it.
    EXPECT_EQ(unset.resampleFrame(any), nullptr);
    EXPECT_EQ(messages.count(QtCriticalMsg, QStringLiteral("m_swrCtx is null, can not resample")), 1);
    av_frame_free(&any);
}

} // namespace
