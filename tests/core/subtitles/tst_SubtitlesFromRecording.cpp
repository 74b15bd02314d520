// Subtitles for a recorded project with the real transcriber plug-in (a copy of the build's
// bin/plugins beside this program) and a tiny whisper model: the cues come out with valid,
// ordered times inside the recording.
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


namespace {

constexpr int kRecordMs = 3000;

// Records a project whose only sound is the microphone: bursts of tones in 10 ms blocks, fed
// in real time as the capture would. Returns the project file, or empty.
QString recordProject(const QString& root)
{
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
    if (!session.initialize(root, QSize(640, 360), 30) || !session.initializeMicrophoneEncoder(format)
        || !session.start())
        return {};
    QElapsedTimer wall;
    wall.start();
    qint64 fed = 0;
    while (wall.elapsed() < kRecordMs) {
        const qint64 owed = wall.elapsed() * 48 - fed;
        if (owed >= 480) {
            // A new pitch every 300 ms, silent every third step, like syllables and pauses.
            const int step = int(fed / 14400);
            AudioData block = SyntheticSound::toneBlock(format, fed, int(owed), 300.0 + 90.0 * (step % 5),
                                                        step % 3 == 2 ? 0.0 : 0.6);
            block.timestampMs = QDateTime::currentMSecsSinceEpoch();
            session.submitMicrophoneData(block);
            fed += owed;
        }
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    const QString project = session.metadata()->metadataFilePath();
    return session.stop() ? project : QString();
}

} // namespace

TEST(SubtitlesFromRecording, RealPluginGivesOrderedCuesInsideTheRecording)
{
    ASSERT_TRUE(QFileInfo::exists(TranscriberLoader::pluginDirectory() + "/libkorvanta_transcriber.so"));
    TestEnvironment::useTwoProcessors();
    QTemporaryDir dir;
    const QString projectPath = recordProject(dir.filePath("Recordings"));
    ASSERT_FALSE(projectPath.isEmpty());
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
        EXPECT_GE(cue.startMs, previousStart);
        EXPECT_GE(cue.startMs, 0);
        EXPECT_LT(cue.startMs, cue.endMs);
        EXPECT_LE(cue.endMs, durationMs + 100); // the recording's length, with a codec frame's slack
        EXPECT_FALSE(cue.text.isEmpty());
        previousStart = cue.startMs;
    }
    EXPECT_EQ(generator.subtitleListModel()->count(), cues.size());
    const SubtitleEntry& first = cues.first();
    EXPECT_EQ(generator.subtitleListModel()->getSubtitleAt((first.startMs + first.endMs) / 2), first.text);
}
