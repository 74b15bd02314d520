// Subtitles for a recorded project with the real transcriber plug-in (a copy of the build's
// bin/plugins beside this program) and a tiny whisper model: the cues come out with valid,
// ordered times inside the recording.
#include "JsCallbacks.h"
#include "SyntheticSound.h"
#include "TestEnvironment.h"
#include "TinyWhisperModel.h"

#include "project/RecordMetadata.h"
#include "recording/RecordSession.h"
#include "sources/LayerInfo.h"
#include "sources/LayerListModel.h"
#include "subtitles/SubtitleGenerator.h"
#include "subtitles/SubtitleListModel.h"
#include "subtitles/SubtitleParser.h"
#include "subtitles/TranscriberLoader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <utility>


namespace {

// Two tests run the subtitle generator on projects made on disk in a temporary folder. The first
// records a microphone signal through a session, reloads the saved project, generates subtitles
// and checks the cues both in the written SRT file and in the list model. The second builds its
// sound with ffmpeg and expects generation to end in the failed state. In both, the model file has
// to be in the storage folder before doGenerate is called, and the outcome is read by polling the
// generator's state.
constexpr int kRecordMs = 3000;

// Records a project whose only sound is the microphone: bursts of tones in 10 ms blocks, fed
// in real time as the capture would. Returns the project file, or empty.
QString recordProject(const QString& root)
{
    // The list model is given the address of this local layer and the session that of the list, so
    // they are declared in this order: the session is destroyed first and the layer last.
    LayerInfo screen(QStringLiteral("layer_1"), LayerType_Screen);
    LayerListModel layers(nullptr);
    layers.addLayer(&screen);
    RecordSession session;
    session.setLayerListModel(&layers);
    session.setMicrophoneEnabled(true);
    AudioFormat format;
    format.sampleRate = 48000;
    format.channels = 1;
    format.bitsPerSample = 32;
    format.isFloat = true;
    // The calls run in this order and stop at the first that fails. The empty string returned then
    // is what the caller asserts on.
    if (!session.initialize(root, QSize(640, 360), 30) || !session.initializeMicrophoneEncoder(format)
        || !session.start())
        return {};
    QElapsedTimer wall;
    wall.start();
    qint64 fed = 0;
    while (wall.elapsed() < kRecordMs) {
        // At 48 frames per millisecond this is how far feeding lags behind the clock. With 480
        // frames fed and 25 ms gone, 25 * 48 - 480 = 720 are owed and go out as one block, so a
        // slow pass is made up for and the sound does not drift.
        const qint64 owed = wall.elapsed() * 48 - fed;
        if (owed >= 480) {
            // A new pitch every 300 ms, silent every third step, like syllables and pauses.
            const int step = int(fed / 14400);
            // 14400 frames are 300 ms. At fed = 28800 the step is 2, giving 300 + 90 * 2 = 480 Hz
            // at level 0, a pause. The step comes from the block's first frame, so a block that
            // crosses a boundary keeps its old pitch.
            AudioData block = SyntheticSound::toneBlock(format, fed, int(owed), 300.0 + 90.0 * (step % 5),
                                                        step % 3 == 2 ? 0.0 : 0.6);
            block.timestampMs = QDateTime::currentMSecsSinceEpoch();
            session.submitMicrophoneData(block);
            fed += owed;
        }
        // This loop holds the thread for the whole recording, so events queued for its objects are
        // delivered only here.
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    // Taken while the session is still running, so the returned path does not depend on what
    // stop() does to the metadata.
    const QString project = session.metadata()->metadataFilePath();
    return session.stop() ? project : QString();
}

} // namespace

TEST(SubtitlesFromRecording, RealPluginGivesOrderedCuesInsideTheRecording)
{
    // Checked first, so that a plug-in not copied beside the program shows up here and not as a
    // failed generation minutes later.
    ASSERT_TRUE(QFileInfo::exists(TranscriberLoader::pluginDirectory() + "/libkorvanta_transcriber.so"));
    TestEnvironment::useTwoProcessors();
    QTemporaryDir dir;
    const QString projectPath = recordProject(dir.filePath("Recordings"));
    ASSERT_FALSE(projectPath.isEmpty());
    // A fresh object loaded from the file, so the generator works on what the session saved and
    // not on its state in memory.
    RecordMetadata metadata;
    ASSERT_TRUE(metadata.load(projectPath));
    ASSERT_TRUE(QFileInfo::exists(metadata.microphonePath()));
    const qint64 durationMs = metadata.duration();
    ASSERT_GT(durationMs, kRecordMs - 500);

    const QString models = dir.filePath("models");
    ASSERT_TRUE(QDir().mkpath(models));
    ASSERT_TRUE(TinyWhisperModel::write(models + "/ggml-base.bin"));

    SubtitleGenerator generator(&metadata);
    generator.setModelStoragePath(models);
    generator.doGenerate(QStringLiteral("english"));
    // Waiting for either end state lets a failure show at once instead of after the full 120
    // seconds; the assertion below then tells the two apart.
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        const auto state = generator.subtitleState();
        return state == SubtitleGenerator::SubtitleState_Completed || state == SubtitleGenerator::SubtitleState_Failed;
    }, 120000));
    ASSERT_EQ(generator.subtitleState(), SubtitleGenerator::SubtitleState_Completed);

    const QString srt = metadata.assetsDir() + "/out.srt";
    EXPECT_EQ(generator.subtitleFilePath(), srt);
    SubtitleParser parser;
    ASSERT_TRUE(parser.loadFromFile(srt)) << qPrintable(parser.errorString());
    const QList<SubtitleEntry>& cues = parser.entries();
    ASSERT_FALSE(cues.isEmpty());
    qint64 previousStart = 0;
    for (const SubtitleEntry& cue : cues) {
        // Equal starts pass and only a step backwards fails. Whether a cue overlaps the next is
        // not checked.
        EXPECT_GE(cue.startMs, previousStart);
        EXPECT_GE(cue.startMs, 0);
        EXPECT_LT(cue.startMs, cue.endMs);
        EXPECT_LE(cue.endMs, durationMs + 100); // the recording's length, with a codec frame's slack
        EXPECT_FALSE(cue.text.isEmpty());
        previousStart = cue.startMs;
    }
    EXPECT_EQ(generator.subtitleListModel()->count(), cues.size());
    const SubtitleEntry& first = cues.first();
    // Since start is less than end, the rounded-down midpoint lies at or after the start and
    // before the end, even for a cue 1 ms long: 100 to 101 gives 100.
    EXPECT_EQ(generator.subtitleListModel()->getSubtitleAt((first.startMs + first.endMs) / 2), first.text);
}

TEST(SubtitlesFromRecording, SoundStampedFarPastTheRecordingEndsGenerationOnItsError)
{
    // An ordinary AAC file whose first sample is stamped 100,000,000 s in, as the microphone
    // alone and as the system sound of a mix.
    TestEnvironment::useTwoProcessors();
    QTemporaryDir dir;
    RecordMetadata metadata;
    ASSERT_TRUE(metadata.initialize(QStringLiteral("crafted"), dir.filePath("Recordings")));
    ASSERT_TRUE(QDir().mkpath(metadata.assetsDir()));
    const QString crafted = metadata.assetsDir() + "/crafted.m4a";
    const QString plain = metadata.assetsDir() + "/plain.m4a";
    // The two files differ only in the timestamp offset; both hold two seconds of the same tone. A
    // nonzero exit code from ffmpeg ends the test here.
    for (const auto& [file, offset] : {std::pair{crafted, "100000000"}, std::pair{plain, "0"}})
        ASSERT_EQ(TestEnvironment::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=2", "-ac", "2",
                                                  "-c:a", "aac", "-output_ts_offset", offset, file}),
                  0);
    metadata.setDuration(2000);
    const QString models = dir.filePath("models");
    ASSERT_TRUE(QDir().mkpath(models));
    ASSERT_TRUE(TinyWhisperModel::write(models + "/ggml-base.bin"));
    const struct {
        const char* name;
        QString microphone;
        QString system;
        SubtitleGenerator::SubtitleAudioSource source;
    } cases[] = {
        {"microphone alone", crafted, QString(), SubtitleGenerator::AudioSource_Microphone},
        // The mix is refused and the generation falls back to the system sound, which is the crafted one.
        {"system sound of a mix", plain, crafted, SubtitleGenerator::AudioSource_Mixed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The metadata is shared by the cases, so both paths are set each time; the null system
        // path of the first case means there is no second sound to mix.
        metadata.setMicrophonePath(c.microphone);
        metadata.setAudioPath(c.system);
        ASSERT_TRUE(metadata.save());
        SubtitleGenerator generator(&metadata);
        generator.setModelStoragePath(models);
        // New for each case, like the generator, so the counts below belong to this run alone.
        JsCallbacks callbacks;
        generator.doGenerate(QStringLiteral("english"), SubtitleGenerator::WhisperModel_Base, c.source, QJSValue(),
                             callbacks.onSuccess(), callbacks.onFailure());
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            const auto state = generator.subtitleState();
            return state == SubtitleGenerator::SubtitleState_Completed || state == SubtitleGenerator::SubtitleState_Failed;
        }, 60000));
        EXPECT_EQ(generator.subtitleState(), SubtitleGenerator::SubtitleState_Failed);
        // Comparing the whole list also proves that failure was reported exactly once. The length
        // in the message is the 100000000 s offset plus the 2 s of tone.
        EXPECT_EQ(callbacks.failures(), QStringList{QStringLiteral("音频时长异常: 100000002 秒")});
        EXPECT_EQ(callbacks.successes(), 0);
        EXPECT_FALSE(QFileInfo::exists(metadata.assetsDir() + "/out.srt"));
        // A failed run must leave neither subtitles nor a temporary mix behind. The folder is the
        // same for both cases.
        EXPECT_TRUE(QDir(metadata.assetsDir()).entryList({"mixed_audio_*"}).isEmpty());
    }
}
