// The transcriber's parts below its C interface: reading any media file into 16 kHz mono
// samples, the SRT and WebVTT writers, the model and language lists, and recognition over
// samples the caller holds.
#include "CapturedMessages.h"
#include "MediaFixture.h"
#include "MediaProbe.h"
#include "TestEnvironment.h"
#include "TinyWhisperModel.h"

#include "AudioFileDecoder.h"
#include "TranscriberPlugin.h"
#include "TranscriberPluginApi.h"
#include "TranscriptWriter.h"
#include "WhisperTranscriber.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A file that cannot be opened reads as empty, so an empty result does not tell an absent file
// from an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Frequency of a clean tone from its rising zero crossings.
double toneFrequency(const std::vector<float>& samples, int sampleRate)
{
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        // A crossing counts at the first sample that is zero or above after a negative one; first
        // and last keep the outermost crossings.
        if (samples[i - 1] < 0.f && samples[i] >= 0.f) {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    }
    // n crossings enclose n - 1 periods: three crossings at samples 40, 80 and 120 at 16000 Hz
    // give 2 * 16000 / 80 = 400 Hz. Below two there is no period to measure, and the division
    // would be by zero.
    return crossings < 2 ? 0.0 : (crossings - 1) * double(sampleRate) / double(last - first);
}

double rms(const std::vector<float>& samples)
{
    double sum = 0;
    for (float sample : samples)
        sum += double(sample) * sample;
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

// Runs ffmpeg with errors as its only output and with leave to overwrite; true means that it
// exited with 0.
bool ffmpeg(const QStringList& arguments)
{
    return TestEnvironment::run(QStringLiteral("ffmpeg"),
                                QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")}
                                    + arguments)
        == 0;
}

// GoogleTest builds a new fixture for each test, so each has an empty folder of its own, removed
// when the test ends.
class TranscriberPartsTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(TranscriberPartsTest, StereoAt44100ComesOutMonoAt16000WithNothingCutAtTheEnd)
{
    const QString file = path(QStringLiteral("stereo.wav"));
    ASSERT_TRUE(MediaFixture::makeAudio(file, 2.0, 440.0, 44100, 2));
    std::vector<float> samples;
    AudioFileDecoder decoder;
    ASSERT_TRUE(decoder.decode(file, samples)) << qPrintable(decoder.errorText());
    // 2 s exactly: the resampler's delay is flushed at the end.
    EXPECT_NEAR(double(samples.size()), 32000.0, 2.0);
    // The pitch proves the resampling: samples left at 44100 Hz but counted as 16000 would read as
    // about 160 Hz.
    EXPECT_NEAR(toneFrequency(samples, AudioFileDecoder::kSampleRate), 440.0, 2.0);
    // Both channels carry the tone; their mix keeps its level (lavfi's sine is at 1/8).
    EXPECT_NEAR(rms(samples), 0.125 / std::sqrt(2.0), 0.01);
}

TEST_F(TranscriberPartsTest, OnlyTheFirstOfSeveralAudioStreamsIsRead)
{
    const QString file = path(QStringLiteral("three-streams.mov"));
    // The sound streams differ in pitch and in rate, so the result tells which one was read. The
    // -map options keep both of them; by default ffmpeg would pick a single audio stream.
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc2=size=160x120:rate=10:duration=1"),
                        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=300:sample_rate=48000:duration=1"),
                        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=1200:sample_rate=22050:duration=1"),
                        QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"), QStringLiteral("1"),
                        QStringLiteral("-map"), QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                        QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), file}));
    std::vector<float> samples;
    AudioFileDecoder decoder;
    ASSERT_TRUE(decoder.decode(file, samples)) << qPrintable(decoder.errorText());
    // One second of one stream; both streams read one after the other would give about 32000.
    EXPECT_NEAR(double(samples.size()), 16000.0, 20.0);
    EXPECT_NEAR(toneFrequency(samples, AudioFileDecoder::kSampleRate), 300.0, 3.0);
}

TEST_F(TranscriberPartsTest, UnreadableInputsFailWithTheirTexts)
{
    const QString notMedia = path(QStringLiteral("notes.txt"));
    QFile text(notMedia);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("these are not sound samples\n");
    text.close();
    const QString silentVideo = path(QStringLiteral("video-only.mp4"));
    ASSERT_TRUE(MediaFixture::makeVideo(silentVideo, 0.5));
    const QString empty = path(QStringLiteral("empty.wav"));
    // Zero audio frames leave a WAV file that opens and has an audio stream but holds no sample,
    // so the failure comes at the decoding step.
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("anullsrc=sample_rate=16000"), QStringLiteral("-frames:a"),
                        QStringLiteral("0"), empty}));

    // The three files fail at three successive steps: opening, finding an audio stream, and
    // decoding. The text for opening alone names the file.
    const struct {
        QString file;
        QString error;
    } cases[] = {
        {notMedia, QStringLiteral("无法打开音频文件: ") + notMedia},
        {silentVideo, QStringLiteral("未找到音频流")},
        {empty, QStringLiteral("未能解码任何音频数据")},
    };
    for (const auto& item : cases) {
        // A new decoder and vector for each case, so no error text or sample of an earlier one can
        // satisfy the checks.
        std::vector<float> samples;
        AudioFileDecoder decoder;
        EXPECT_FALSE(decoder.decode(item.file, samples)) << qPrintable(item.file);
        EXPECT_EQ(decoder.errorText(), item.error);
    }

    // A readable file, so the flag alone can make this fail. It is set before decoding starts and
    // reaches the decoder as a pointer.
    const QString sound = path(QStringLiteral("tone.wav"));
    ASSERT_TRUE(MediaFixture::makeAudio(sound, 1.0));
    const std::atomic<bool> cancelled{true};
    std::vector<float> samples;
    AudioFileDecoder decoder(&cancelled);
    EXPECT_FALSE(decoder.decode(sound, samples));
    EXPECT_EQ(decoder.errorText(), QStringLiteral("已取消"));
}

TEST_F(TranscriberPartsTest, CraftedLengthsAndForeignFormatsAreRefused)
{
    // Its header gives a length of 100,000,002 s: reserving that much would abort.
    const QString crafted = path(QStringLiteral("crafted.m4a"));
    // The offset moves the start of the 2 s tone to second 100,000,000, which is how the expected
    // text comes to say 100000002.
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=f=440:d=2"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                        QStringLiteral("-output_ts_offset"), QStringLiteral("100000000"), crafted}));
    // A playlist naming a file elsewhere.
    QTemporaryDir elsewhere;
    const QString secret = elsewhere.filePath(QStringLiteral("secret.ts"));
    // The file the playlist names exists and holds sound, so the refusal is due to the playlist
    // and not to a broken target.
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=f=440:d=1"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                        QStringLiteral("-f"), QStringLiteral("mpegts"), secret}));
    const QString playlist = path(QStringLiteral("list.m3u8"));
    QFile list(playlist);
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + secret.toUtf8() + "\n#EXT-X-ENDLIST\n");
    list.close();
    const struct {
        QString file;
        QString error;
    } cases[] = {
        {crafted, QStringLiteral("音频时长异常: 100000002 秒")},
        {playlist, QStringLiteral("无法打开音频文件: ") + playlist},
    };
    for (const auto& item : cases) {
        std::vector<float> samples;
        AudioFileDecoder decoder;
        EXPECT_FALSE(decoder.decode(item.file, samples)) << qPrintable(item.file);
        EXPECT_EQ(decoder.errorText(), item.error);
        // Capacity is checked rather than size, because a large reserve leaves the size at 0. The
        // bound is one hour of samples, 57,600,000; the claimed length would need 1.6 million
        // million.
        EXPECT_LT(samples.capacity(), size_t(AudioFileDecoder::kSampleRate) * 3600);
    }
}

TEST_F(TranscriberPartsTest, SoundLongerThanItsHeaderSaysIsCountedAndRefused)
{
    // 3 s of sound whose headers claim a tenth of that: the limit is checked on what decodes.
    const QString understated = path(QStringLiteral("understated.m4a"));
    // Without an edit list there is no length in one that would also need patching.
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=f=440:d=3"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                        QStringLiteral("-use_editlist"), QStringLiteral("0"), understated}));
    QByteArray bytes = TestEnvironment::readFile(understated);
    for (const char* box : {"mvhd", "mdhd"}) {
        // version 0: version and flags, two times, the time scale, the duration (4 bytes each)
        const qsizetype at = bytes.indexOf(box);
        // indexOf finds the box's name, which follows its size field, so a hit cannot be at 0, and
        // -1 means that the box is missing.
        ASSERT_GT(at, 0);
        // The byte after the name is the version. Version 1 has 8-byte times, and the offsets
        // below would then point at the wrong fields.
        ASSERT_EQ(bytes.at(at + 4), 0);
        // Counted from the name: 4 bytes of name, 4 of version and flags and two 4-byte times put
        // the time scale at 16 and the duration at 20.
        const quint32 scale = qFromBigEndian<quint32>(bytes.constData() + at + 16);
        // The duration is in units of the time scale, so three tenths of the scale is 0.3 s: a
        // scale of 1000 gives 300.
        qToBigEndian<quint32>(scale * 3 / 10, bytes.data() + at + 20);
    }
    ASSERT_WRITE(understated, bytes);
    std::vector<float> samples;
    // The limit is one second of samples. The 0.3 s in the headers stay below it, so a check of
    // the header alone would let the file through, while the 3 s that decode go past it.
    AudioFileDecoder limited(nullptr, AudioFileDecoder::kSampleRate);
    EXPECT_FALSE(limited.decode(understated, samples));
    EXPECT_EQ(limited.errorText(), QStringLiteral("音频过长"));
    // Emptied so that nothing the refused run may have left is counted as output of the next one.
    samples.clear();
    AudioFileDecoder unlimited;
    EXPECT_TRUE(unlimited.decode(understated, samples)) << qPrintable(unlimited.errorText());
    // At least 2.9 s, or 46400 samples, where the headers' 0.3 s would be 4800. The margin leaves
    // room for what the codec trims at the ends.
    EXPECT_GT(samples.size(), size_t(AudioFileDecoder::kSampleRate) * 29 / 10);

    // The transcriber refuses a crafted length before any recognition, with the decoder's text.
    const QString crafted = path(QStringLiteral("crafted.m4a"));
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=f=440:d=2"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                        QStringLiteral("-output_ts_offset"), QStringLiteral("100000000"), crafted}));
    const QString model = path(QStringLiteral("ggml-tiny.bin"));
    // With a usable model loaded, the sound file is the one thing wrong with the request.
    ASSERT_TRUE(TinyWhisperModel::write(model));
    WhisperTranscriber transcriber;
    ASSERT_TRUE(transcriber.loadModel(model));
    const TranscriptResult result = transcriber.transcribeSync(crafted);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.errorMessage, QStringLiteral("音频时长异常: 100000002 秒"));
    EXPECT_EQ(transcriber.status(), Status_Failed);
}

TEST_F(TranscriberPartsTest, TimesAreWrittenWithEveryField)
{
    // 3723004 ms is 1 h (3600000) + 2 min (120000) + 3 s (3000) + 4 ms, which puts a different
    // digit in each field. 59999 must not round up to a minute, and at 100 hours the hour field
    // grows to three digits instead of wrapping. The formats differ in the mark before the
    // milliseconds.
    const struct {
        qint64 ms;
        const char* srt;
        const char* vtt;
    } cases[] = {
        {0, "00:00:00,000", "00:00:00.000"},
        {3723004, "01:02:03,004", "01:02:03.004"},
        {59999, "00:00:59,999", "00:00:59.999"},
        {360000000, "100:00:00,000", "100:00:00.000"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(TranscriptWriter::formatTime(item.ms, TranscriptWriter::Format::Srt), QLatin1String(item.srt));
        EXPECT_EQ(TranscriptWriter::formatTime(item.ms, TranscriptWriter::Format::WebVtt), QLatin1String(item.vtt));
    }
}

TEST_F(TranscriberPartsTest, SrtAndWebVttLayouts)
{
    TranscriptResult result;
    // The third segment has no text but still gets its number and times; its empty line and the
    // separator make the three line ends at the end of both files. The full text and the language
    // set below must not show up in the output.
    result.segments = {{0, 1500, QStringLiteral("Hello"), 1.0f},
                       {3723004, 3724000, QStringLiteral("字幕 two"), 1.0f},
                       {3725000, 3726000, QString(), 1.0f}};
    result.fullText = QStringLiteral("not written");
    result.language = QStringLiteral("en");
    const QString srt = path(QStringLiteral("out.srt"));
    const QString vtt = path(QStringLiteral("out.vtt"));
    ASSERT_TRUE(WhisperTranscriber::saveToSRT(result, srt));
    ASSERT_TRUE(WhisperTranscriber::saveToVTT(result, vtt));
    // The bytes are read back and decoded as UTF-8, so the Chinese text checks the encoding as
    // well as the layout.
    EXPECT_EQ(QString::fromUtf8(readAll(srt)),
              QStringLiteral("1\n00:00:00,000 --> 00:00:01,500\nHello\n\n"
                             "2\n01:02:03,004 --> 01:02:04,000\n字幕 two\n\n"
                             "3\n01:02:05,000 --> 01:02:06,000\n\n\n"));
    EXPECT_EQ(QString::fromUtf8(readAll(vtt)),
              QStringLiteral("WEBVTT\n\n"
                             "00:00:00.000 --> 00:00:01.500\nHello\n\n"
                             "01:02:03.004 --> 01:02:04.000\n字幕 two\n\n"
                             "01:02:05.000 --> 01:02:06.000\n\n\n"));

    // Without segments: an empty SRT file, a WebVTT file with its header alone; earlier content goes.
    ASSERT_TRUE(WhisperTranscriber::saveToSRT(TranscriptResult(), srt));
    ASSERT_TRUE(WhisperTranscriber::saveToVTT(TranscriptResult(), vtt));
    EXPECT_EQ(readAll(srt), QByteArray());
    EXPECT_EQ(readAll(vtt), QByteArray("WEBVTT\n\n"));
}

TEST_F(TranscriberPartsTest, WriterFailuresAreReportedAndLeaveNoFile)
{
    CapturedMessages messages;
    // A plain file in the place of a folder makes creation fail for any user, even one whom
    // permissions would not stop.
    const QString notAFolder = path(QStringLiteral("plain-file"));
    QFile blocker(notAFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TranscriptResult result;
    result.segments = {{0, 1000, QStringLiteral("x"), 1.0f}};
    EXPECT_FALSE(WhisperTranscriber::saveToSRT(result, notAFolder + QStringLiteral("/out.srt")));
    EXPECT_FALSE(WhisperTranscriber::saveToVTT(result, notAFolder + QStringLiteral("/out.vtt")));
    // One warning for each failed call, worded for its own format.
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("无法创建 SRT 文件:")), 1);
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("无法创建 VTT 文件:")), 1);
    EXPECT_EQ(readAll(notAFolder), QByteArray());
}

TEST_F(TranscriberPartsTest, ALinkAtTheTargetIsReplacedNotWrittenThrough)
{
    // A received project may ship its out.srt as a link to any file of the user's.
    QTemporaryDir elsewhere;
    TranscriptResult result;
    result.segments = {{0, 1000, QStringLiteral("x"), 1.0f}};
    // Both writers have the same signature, so one set of checks runs over the two through a
    // function pointer.
    const struct {
        const char* name;
        bool (*save)(const TranscriptResult&, const QString&);
    } writers[] = {{"out.srt", WhisperTranscriber::saveToSRT}, {"out.vtt", WhisperTranscriber::saveToVTT}};
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        const QString victim = elsewhere.filePath(QLatin1String(writer.name));
        ASSERT_WRITE(victim, "the user's own file");
        const QString target = path(QLatin1String(writer.name));
        // The link stands at the target and leads to the file in the other folder, so plainly
        // opening the target for writing would change that file.
        ASSERT_TRUE(QFile::link(victim, target));
        ASSERT_TRUE(writer.save(result, target));
        // The linked file keeps its content, the target is a file of its own, and it holds the new
        // transcript: the end at 1000 ms is written as 00:00:01 in both formats.
        EXPECT_EQ(readAll(victim), QByteArray("the user's own file"));
        EXPECT_FALSE(QFileInfo(target).isSymLink());
        EXPECT_TRUE(readAll(target).contains("00:00:01"));
    }
}

TEST_F(TranscriberPartsTest, ModelListHoldsModelFilesOnly)
{
    QDir dir(m_dir.path());
    // custom.bin shows that the ending decides and no "ggml-" prefix is needed; the hidden file
    // has the right ending and is still left out.
    for (const char* name : {"ggml-base.bin", "notes.txt", ".hidden.bin", "custom.bin"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A folder with the right ending must not be offered as a model.
    ASSERT_TRUE(dir.mkdir(QStringLiteral("folder.bin")));
    QStringList models = WhisperTranscriber::availableModels(m_dir.path());
    // Sorted here because this test does not fix the order of the list. The entries are absolute
    // paths.
    models.sort();
    EXPECT_EQ(models, QStringList({dir.absoluteFilePath(QStringLiteral("custom.bin")),
                                   dir.absoluteFilePath(QStringLiteral("ggml-base.bin"))}));
    EXPECT_TRUE(WhisperTranscriber::availableModels(path(QStringLiteral("absent"))).isEmpty());
}

TEST_F(TranscriberPartsTest, FifteenLanguageKeysFromAutoToVietnamese)
{
    const QStringList languages = WhisperTranscriber::supportedLanguages();
    // The comparison covers the order too, with "auto" in front.
    EXPECT_EQ(languages,
              QStringList({"auto", "zh", "en", "ja", "ko", "de", "fr", "es", "it", "pt", "ru", "ar", "hi", "th", "vi"}));
}

TEST_F(TranscriberPartsTest, HolderOwnsOneTranscriberAndNamesItsVersion)
{
    TranscriberPlugin holder;
    EXPECT_TRUE(holder.isAvailable());
    ASSERT_NE(holder.transcriber(), nullptr);
    // A QObject with a parent would be deleted along with it and could not be moved to another
    // thread.
    EXPECT_EQ(holder.transcriber()->parent(), nullptr);
    // The holder and the C entry point must report the same version.
    EXPECT_EQ(holder.version(), QString::fromLatin1(getTranscriberPluginVersion()));
    EXPECT_EQ(holder.version(), QStringLiteral("1.0.0"));
}

TEST_F(TranscriberPartsTest, RecognitionOverHeldSamples)
{
    WhisperTranscriber transcriber;
    TranscribeConfig config;
    const std::vector<float> silence(16000, 0.f);
    // The samples are valid here, so the missing model is the only reason to fail. The error comes
    // back in the result itself.
    EXPECT_EQ(transcriber.transcribeFromPCM(silence.data(), 16000, config).errorMessage, QStringLiteral("模型未加载"));

    const QString model = path(QStringLiteral("ggml-tiny.bin"));
    ASSERT_TRUE(TinyWhisperModel::write(model));
    ASSERT_TRUE(transcriber.loadModel(model));
    // A count of 0 and a null pointer are refused with the same text. A model is loaded by now, so
    // its absence cannot hide these checks.
    EXPECT_EQ(transcriber.transcribeFromPCM(silence.data(), 0, config).errorMessage, QStringLiteral("无效的音频数据"));
    EXPECT_EQ(transcriber.transcribeFromPCM(nullptr, 16000, config).errorMessage, QStringLiteral("无效的音频数据"));

    // A thread count below 1 runs with 4; the duration counts whole milliseconds.
    CapturedMessages messages;
    config.threadCount = 0;
    // 16000 samples at 16 kHz make exactly 1000 ms. The thread count in use is not part of the
    // result, so it is read from the debug message.
    const TranscriptResult second = transcriber.transcribeFromPCM(silence.data(), 16000, config);
    EXPECT_TRUE(second.success) << qPrintable(second.errorMessage);
    EXPECT_EQ(second.durationMs, 1000);
    EXPECT_EQ(messages.count(QtDebugMsg, QStringLiteral("线程数: 4")), 1);
    config.threadCount = 1;
    // 15999 samples last 999.94 ms, which is cut to 999 and not rounded to 1000.
    const TranscriptResult shorter = transcriber.transcribeFromPCM(silence.data(), 15999, config);
    EXPECT_EQ(shorter.durationMs, 999);
    // Segment times move in steps of 10 ms, so within 999 ms the last possible end is 990. The
    // loop asks for no segment to exist, as silence may give none.
    for (const TranscriptSegment& segment : shorter.segments) {
        EXPECT_LE(segment.endMs, 990);
        EXPECT_EQ(segment.endMs % 10, 0);
    }
    EXPECT_EQ(transcriber.status(), Status_Idle); // this entry leaves the status alone
}

} // namespace
