/*
 * Mixes pairs of small sound files made by ffmpeg and checks the result by decoding it again. The
 * inputs are mostly constant levels, so the expected value at a given time can be worked out by
 * hand. The checks cover format and length, clamping, placement by start time and the choice of
 * stream. The refusals are checked by their single warning and by the absence of out.wav.
 */
#include "CapturedMessages.h"
#include "MediaFixture.h"
#include "MediaProbe.h"
#include "TestEnvironment.h"

#include "subtitles/SubtitleAudioMixer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A sound file from an ffmpeg audio source expression, e.g. "aevalsrc=0.5:s=48000:d=1".
bool makeSound(const QString& path, const QString& source, const QStringList& extra = {})
{
    // Options after -i apply to the output, so extra can set its codec, channels or time offset.
    // The path has to come last.
    QStringList arguments = {"-v", "error", "-y", "-f", "lavfi", "-i", source};
    arguments += extra;
    arguments << path;
    return TestEnvironment::run("ffmpeg", arguments) == 0;
}

// Left channel value of the mixed file at a time, as a fraction of full scale.
float leftAt(const QList<float>& samples, double seconds)
{
    // The samples are interleaved stereo at 48000 Hz, so the even indexes are the left channel.
    // For 0.5 s this is frame 24000 and index 48000. Past the end, -2 lies outside the range of a
    // sample, so a mix that is too short fails the comparison.
    const qsizetype index = qsizetype(seconds * 48000) * 2;
    return index < samples.size() ? samples.at(index) : -2.0f;
}

class SubtitleAudioMixerTest : public ::testing::Test
{
protected:
    // gtest makes a new fixture object for each test, so the folder starts empty and no out.wav is
    // left from another test.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SubtitleAudioMixerTest, MixesDifferentFormatsToTheLongerLength)
{
    // The inputs differ in codec, sample rate and channel count, and neither has the 48000 Hz
    // expected of the mix, so both need converting.
    ASSERT_TRUE(MediaFixture::makeAudio(path("mono.m4a"), 1.0, 440, 44100, 1));
    ASSERT_TRUE(MediaFixture::makeAudio(path("stereo.wav"), 2.0, 880, 16000, 2));
    ASSERT_TRUE(SubtitleAudioMixer::mix(path("mono.m4a"), path("stereo.wav"), path("out.wav")));
    const MediaProbe probe = MediaProbe::probe(path("out.wav"));
    ASSERT_TRUE(probe.ok);
    const MediaProbe::Stream* audio = probe.firstOfType("audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codecName, "pcm_s16le");
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 2);
    EXPECT_NEAR(probe.duration, 2.0, 0.05);
    // The tail, where only the longer input sounds, is not silent.
    const QList<float> samples = MediaProbe::decodeAudio(path("out.wav"));
    float peak = 0;
    // Looks at 1.5 s to 1.9 s, well after the one-second input has ended and short of the end of
    // the other.
    for (qsizetype i = qsizetype(1.5 * 48000) * 2; i < qsizetype(1.9 * 48000) * 2 && i < samples.size(); ++i)
        peak = std::max(peak, std::abs(samples.at(i)));
    EXPECT_GT(peak, 0.05f);
}

TEST_F(SubtitleAudioMixerTest, SumsAreClampedNotWrapped)
{
    ASSERT_TRUE(makeSound(path("b.wav"), "aevalsrc=0.9|-0.9:s=48000:d=1"));
    ASSERT_TRUE(makeSound(path("c.wav"), "aevalsrc=0.9|-0.9:s=48000:d=1"));
    ASSERT_TRUE(SubtitleAudioMixer::mix(path("b.wav"), path("c.wav"), path("out.wav")));
    const QList<float> samples = MediaProbe::decodeAudio(path("out.wav"));
    ASSERT_GT(samples.size(), 48000);
    // The sum 1.8 has to stop at the largest 16-bit value; wrapped round it would come out near
    // -0.2. Index 48000 is the left sample at 0.5 s, and the next one is the right.
    EXPECT_NEAR(samples.at(48000), 32767.0f / 32768.0f, 1e-6); // left: 0.9 + 0.9
    EXPECT_NEAR(samples.at(48001), -32767.0f / 32768.0f, 1e-6); // right: -0.9 - 0.9
}

TEST_F(SubtitleAudioMixerTest, InputsArePlacedByTheirStartTimes)
{
    ASSERT_TRUE(makeSound(path("silence.wav"), "aevalsrc=0:s=48000:d=2"));
    // The offset makes this sound run from 0.5 s to 1.5 s. The four checks lie before it, just
    // inside both of its ends, and after it, where the silent input still runs.
    ASSERT_TRUE(makeSound(path("late.mov"), "aevalsrc=0.5|0.5:s=48000:d=1",
                          {"-c:a", "pcm_s16le", "-output_ts_offset", "0.5"}));
    ASSERT_TRUE(SubtitleAudioMixer::mix(path("silence.wav"), path("late.mov"), path("out.wav")));
    const QList<float> samples = MediaProbe::decodeAudio(path("out.wav"));
    EXPECT_NEAR(leftAt(samples, 0.25), 0.0f, 1e-4);
    EXPECT_NEAR(leftAt(samples, 0.55), 0.5f, 1e-3);
    EXPECT_NEAR(leftAt(samples, 1.45), 0.5f, 1e-3);
    EXPECT_NEAR(leftAt(samples, 1.75), 0.0f, 1e-4);
}

TEST_F(SubtitleAudioMixerTest, OnlyTheFirstAudioStreamCounts)
{
    ASSERT_TRUE(makeSound(path("silence.wav"), "aevalsrc=0:s=48000:d=1"));
    // The map options put the 0.25 level first and the 0.5 level second. A result of 0.5 would
    // mean the wrong stream was taken, and 0.75 that both were summed.
    ASSERT_TRUE(TestEnvironment::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "aevalsrc=0.25|0.25:s=48000:d=1",
                                                "-f", "lavfi", "-i", "aevalsrc=0.5|0.5:s=48000:d=1", "-map", "0",
                                                "-map", "1", "-c:a", "pcm_s16le", path("two.mov")})
                == 0);
    ASSERT_TRUE(SubtitleAudioMixer::mix(path("silence.wav"), path("two.mov"), path("out.wav")));
    EXPECT_NEAR(leftAt(MediaProbe::decodeAudio(path("out.wav")), 0.5), 0.25f, 1e-3);
}

TEST_F(SubtitleAudioMixerTest, FailuresLeaveNoOutput)
{
    ASSERT_TRUE(makeSound(path("a.wav"), "aevalsrc=0.1:s=48000:d=1"));
    ASSERT_TRUE(MediaFixture::makeVideo(path("video.mp4"), 0.5));
    const struct {
        const char* name;
        QString first;
        QString second;
        const char* warning;
    } cases[] = {
        {"video only", path("a.wav"), path("video.mp4"), "找不到音频流"},
        {"missing first", path("missing.wav"), path("a.wav"), "无法打开音频文件1:"},
        {"missing second", path("a.wav"), path("missing.wav"), "无法打开音频文件2:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each pass, so a warning from the previous case is not counted.
        CapturedMessages messages;
        EXPECT_FALSE(SubtitleAudioMixer::mix(c.first, c.second, path("out.wav")));
        EXPECT_EQ(messages.count(QtWarningMsg, QString::fromUtf8(c.warning)), 1);
        EXPECT_FALSE(QFile::exists(path("out.wav")));
    }
    // The flag is set before the call, so two inputs that are otherwise fit to mix must still give
    // no file.
    std::atomic_bool cancel{true};
    EXPECT_FALSE(SubtitleAudioMixer::mix(path("a.wav"), path("a.wav"), path("out.wav"), &cancel));
    EXPECT_FALSE(QFile::exists(path("out.wav")));
}

TEST_F(SubtitleAudioMixerTest, AStartFarPastTheRecordingIsRefused)
{
    // An ordinary AAC file stamped 100,000,000 s in: its lead of silence would fill the disk.
    ASSERT_TRUE(makeSound(path("speech.m4a"), "sine=f=440:d=2", {"-ac", "2", "-c:a", "aac"}));
    // At 48000 Hz, two channels and two bytes a sample, a second takes 192,000 bytes, so this lead
    // would come to about 19 TB.
    ASSERT_TRUE(makeSound(path("crafted.m4a"), "sine=f=440:d=2",
                          {"-ac", "2", "-c:a", "aac", "-output_ts_offset", "100000000"}));
    // The start is refused both with 0 as the recording's length and with a length of 2 s.
    for (const qint64 recordingMs : {qint64(0), qint64(2000)}) {
        SCOPED_TRACE(recordingMs);
        CapturedMessages messages;
        EXPECT_FALSE(SubtitleAudioMixer::mix(path("speech.m4a"), path("crafted.m4a"), path("out.wav"), nullptr,
                                             recordingMs));
        EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("音频时间戳超出录制范围")), 1);
        EXPECT_FALSE(QFile::exists(path("out.wav")));
    }
    // A lead within the recording stays.
    ASSERT_TRUE(makeSound(path("late.m4a"), "sine=f=440:d=1", {"-ac", "2", "-c:a", "aac", "-output_ts_offset", "3"}));
    // The sound starts at 3 s and lasts 1 s, so it ends right at the 4000 ms given as the
    // recording's length.
    ASSERT_TRUE(SubtitleAudioMixer::mix(path("speech.m4a"), path("late.m4a"), path("out.wav"), nullptr, 4000));
    EXPECT_NEAR(MediaProbe::probe(path("out.wav")).duration, 4.0, 0.1);
}

TEST_F(SubtitleAudioMixerTest, WithoutTheProjectsLengthTheOtherInputBoundsTheMix)
{
    // 20 s of sound stamped 70 s in beside half a second: its own header would allow 80 s.
    ASSERT_TRUE(makeSound(path("short.wav"), "aevalsrc=0.1:s=48000:d=0.5"));
    ASSERT_TRUE(makeSound(path("long.m4a"), "aevalsrc=0:s=48000:d=20",
                          {"-ac", "2", "-c:a", "aac", "-output_ts_offset", "70"}));
    const struct {
        const char* name;
        QString first;
        QString second;
    } cases[] = {
        {"crafted second", path("short.wav"), path("long.m4a")},
        {"crafted first", path("long.m4a"), path("short.wav")},
    };
    // The late file is tried in either place, so the limit has to come from the other input and
    // not from a fixed one of the two.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedMessages messages;
        EXPECT_FALSE(SubtitleAudioMixer::mix(c.first, c.second, path("out.wav")));
        EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("音频时间戳超出录制范围")), 1);
        EXPECT_FALSE(QFile::exists(path("out.wav")));
    }
}

TEST_F(SubtitleAudioMixerTest, OnlyRecordingsAndWaveFilesOpen)
{
    // A playlist that pulls a file from elsewhere into the mix.
    QTemporaryDir elsewhere;
    // The target is a playable file, so a refusal is due to the playlist and not to what it points
    // at.
    ASSERT_TRUE(makeSound(elsewhere.filePath("secret.ts"), "sine=f=440:d=1", {"-c:a", "aac", "-f", "mpegts"}));
    QFile playlist(path("list.m3u8"));
    ASSERT_TRUE(playlist.open(QIODevice::WriteOnly));
    playlist.write("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + elsewhere.filePath("secret.ts").toUtf8()
                   + "\n#EXT-X-ENDLIST\n");
    playlist.close();
    ASSERT_TRUE(makeSound(path("a.wav"), "aevalsrc=0.1:s=48000:d=1"));
    CapturedMessages messages;
    EXPECT_FALSE(SubtitleAudioMixer::mix(path("a.wav"), path("list.m3u8"), path("out.wav")));
    // The warning is the one for opening the second input, so the playlist is turned away before
    // any of its entries is mixed.
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("无法打开音频文件2:")), 1);
    EXPECT_FALSE(QFile::exists(path("out.wav")));
}
