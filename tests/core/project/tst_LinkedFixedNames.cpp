// Fixed names inside a project or the history folder that someone made symbolic links to a
// file elsewhere: every writer replaces the link with a regular file and never writes through.
#include "MediaFixture.h"
#include "TestEnvironment.h"

#include "project/AtomicFileWriter.h"
#include "project/HistoryListModel.h"
#include "subtitles/SubtitleAudioMixer.h"
#include "subtitles/SubtitleListModel.h"
#include "subtitles/TranscriberLoader.h"
#include "TranscriptResult.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using TestEnvironment::readFile;
using TestEnvironment::writeFile;

// Each table row is a writer that takes the path of a link and reports success. The loop plants a
// fresh link for each row, runs the writer on it, then checks both ends: the target's bytes and
// what now stands at the link's name.
TEST(LinkedFixedNames, WritersReplaceTheLinkAndLeaveItsTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Lies outside the project folder, so a write that followed the link would change this file.
    const QString victim = dir.filePath(QStringLiteral("elsewhere/precious.txt"));
    const QByteArray precious = "the user's own file\n";
    const QString project = dir.filePath(QStringLiteral("project"));
    ASSERT_TRUE(QDir().mkpath(project));
    const QString speech = dir.filePath(QStringLiteral("speech.wav"));
    ASSERT_TRUE(MediaFixture::makeAudio(speech, 0.5));

    const struct {
        const char* name;
        QString fileName;
        // Gets the path of the link and returns whether the write succeeded.
        std::function<bool(const QString&)> write;
    } cases[] = {
        {"caption autosave", "out.srt",
         [](const QString& path) {
             SubtitleListModel cues;
             // The link's target is read as captions, then an edit saves the list.
             if (!cues.loadFromSrtFile(path))
                 return false;
             return cues.setData(cues.index(0), QStringLiteral("edited"), SubtitleListModel::Text);
         }},
        {"generated captions", "out.srt",
         [](const QString& path) {
             TranscriptResult result;
             result.segments.append(TranscriptSegment{0, 1000, QStringLiteral("hello")});
             return TranscriberLoader::saveToSRT(result, path);
         }},
        {"history", "history.json",
         [project](const QString& path) {
             writeFile(QDir(project).filePath(QStringLiteral("a.korvanta")),
                       QJsonDocument(QJsonObject{{"version", "1.0"}, {"sessionId", "a"}}).toJson());
             // The model is given only the folder, so this row meets the link only as long as
             // fileName above is the name the model saves under. The lambda returns true
             // regardless, which leaves the verdict to the checks in the loop.
             HistoryListModel history(QFileInfo(path).absolutePath(), nullptr);
             history.addHistory(QDir(project).filePath(QStringLiteral("a.korvanta")));
             history.save();
             return true;
         }},
        {"sound mix", "mixed_audio_0badf00d.wav",
         [speech](const QString& path) { return SubtitleAudioMixer::mix(speech, speech, path); }},
        {"any atomic write", "thumbnail.jpg",
         [](const QString& path) {
             return AtomicFileWriter::write(path, "new") == AtomicFileWriter::Result::Written;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The target holds a cue so that the caption list has something to edit.
        writeFile(victim, c.fileName.endsWith(QLatin1String(".srt")) ? "1\n00:00:00,000 --> 00:00:01,000\nx\n\n"
                                                                      : precious);
        // Read back for each row because the caption rows start from a cue and the others from the
        // plain text.
        const QByteArray before = readFile(victim);
        const QString link = QDir(project).filePath(c.fileName);
        // QFile::link fails if the name is taken, and two rows share out.srt. Removing a link
        // deletes the link itself, not its target.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(victim, link));
        EXPECT_TRUE(c.write(link));
        EXPECT_EQ(readFile(victim), before);
        // isFile() and size() follow links, so both would also hold for a link left in place; this
        // check is the one that shows it was replaced.
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_TRUE(QFileInfo(link).isFile());
        EXPECT_GT(QFileInfo(link).size(), 0);
        QFile::remove(link);
    }
}
