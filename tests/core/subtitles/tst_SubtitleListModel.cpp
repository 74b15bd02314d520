/*
 * Checks SubtitleListModel as an editable list of cues that stays tied to an SRT file. A
 * successful load fills the rows and sets the file that later edits are written to; setData on the
 * text role then rewrites that file at once and signals the change. The tests use real files in a
 * temporary directory and compare whole contents, so numbering, blank lines and blocks that are
 * not cues count as well. Lookups by time run on the same loaded cues.
 */
#include "subtitles/SubtitleListModel.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The QFile is destroyed on return, which flushes and closes it, so the caller can open the
// returned path straight away. Truncate lets a test reuse a name without keeping the tail of a
// longer earlier content.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The two cues touch at 2000 ms, which lets the lookup test show which of them owns a shared
// boundary. The text is also in the exact form the writer produces, so an edit changes nothing but
// the edited line.
const QByteArray kTwoCues = "1\n00:00:01,000 --> 00:00:02,000\nfirst\n\n2\n00:00:02,000 --> 00:00:03,000\nsecond\n\n";

} // namespace

TEST(SubtitleListModel, LoadsRolesAndCount)
{
    QTemporaryDir dir;
    SubtitleListModel model;
    QSignalSpy count(&model, &SubtitleListModel::countChanged);
    QSignalSpy data(&model, &SubtitleListModel::subtitleDataChanged);
    ASSERT_TRUE(model.loadFromSrtFile(writeFile(dir, "a.srt", kTwoCues)));
    EXPECT_EQ(model.count(), 2);
    EXPECT_EQ(model.rowCount(), 2);
    // A row has no children, as a flat list model must report when it is given a valid parent.
    EXPECT_EQ(model.rowCount(model.index(0)), 0);
    EXPECT_EQ(count.size(), 1);
    EXPECT_EQ(data.size(), 1);
    EXPECT_EQ(model.data(model.index(1), SubtitleListModel::StartTimeMs).toLongLong(), 2000);
    EXPECT_EQ(model.data(model.index(1), SubtitleListModel::EndTimeMs).toLongLong(), 3000);
    EXPECT_EQ(model.data(model.index(1), SubtitleListModel::Text).toString(), "second");
    EXPECT_FALSE(model.data(model.index(1), Qt::DisplayRole).isValid());
    // The roles are checked as plain numbers, counting up from Qt::UserRole (256): 257 for the
    // start time and 259 for the text. Reordering the enum would break this.
    EXPECT_EQ(model.roleNames().value(259), "text");
    EXPECT_EQ(int(SubtitleListModel::StartTimeMs), 257);
    EXPECT_TRUE(model.flags(model.index(0)) & Qt::ItemIsEditable);
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
}

TEST(SubtitleListModel, FailedLoadKeepsCuesAndTarget)
{
    QTemporaryDir dir;
    SubtitleListModel model;
    const QString good = writeFile(dir, "a.srt", kTwoCues);
    ASSERT_TRUE(model.loadFromSrtFile(good));
    // Both contents are refused, one for having nothing in it and one for having no cue. A load
    // must therefore parse the new file completely before it replaces the rows or the target path.
    for (const QByteArray& content : {QByteArray(), QByteArray("not srt at all\n")}) {
        EXPECT_FALSE(model.loadFromSrtFile(writeFile(dir, "bad.srt", content)));
        EXPECT_EQ(model.count(), 2);
    }
    EXPECT_FALSE(model.loadFromSrtFile(dir.filePath("missing.srt")));
    // Edits still go to the file loaded last.
    EXPECT_TRUE(model.setData(model.index(0), "edited", SubtitleListModel::Text));
    EXPECT_TRUE(readFile(good).contains("edited"));
}

TEST(SubtitleListModel, EditingWritesBackAndSignals)
{
    QTemporaryDir dir;
    SubtitleListModel model;
    const QString path = writeFile(dir, "a.srt", kTwoCues);
    ASSERT_TRUE(model.loadFromSrtFile(path));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy subtitleData(&model, &SubtitleListModel::subtitleDataChanged);

    EXPECT_TRUE(model.setData(model.index(1), "new text", SubtitleListModel::Text));
    // The whole file is compared, so the untouched first cue, the numbers and the closing blank
    // line must survive the edit.
    EXPECT_EQ(readFile(path),
              "1\n00:00:01,000 --> 00:00:02,000\nfirst\n\n2\n00:00:02,000 --> 00:00:03,000\nnew text\n\n");
    ASSERT_EQ(changed.size(), 1);
    // The third argument of dataChanged lists the changed roles. Naming just the text role spares
    // views from refreshing the times.
    EXPECT_EQ(changed.at(0).at(2).value<QList<int>>(), QList<int>{SubtitleListModel::Text});
    // The same text again still signals and rewrites.
    QFile::remove(path);
    EXPECT_TRUE(model.setData(model.index(1), "new text", SubtitleListModel::Text));
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(subtitleData.size(), 2);
    EXPECT_TRUE(QFile::exists(path));

    // The times are read-only through setData, and row 2 is one past the last cue, so index()
    // gives an invalid index there. A refused edit must neither change a cue nor emit dataChanged,
    // which the count of 2 below confirms.
    const struct {
        int row;
        int role;
    } refused[] = {{0, SubtitleListModel::StartTimeMs}, {0, SubtitleListModel::EndTimeMs}, {2, SubtitleListModel::Text}};
    for (const auto& r : refused) {
        EXPECT_FALSE(model.setData(model.index(r.row), "x", r.role));
    }
    EXPECT_EQ(model.data(model.index(0), SubtitleListModel::Text).toString(), "first");
    EXPECT_EQ(changed.size(), 2);
}

TEST(SubtitleListModel, ModelWithoutFileWritesNothing)
{
    QTemporaryDir dir;
    SubtitleListModel model;
    // With no rows, index(0) is invalid, so the edit is refused.
    EXPECT_FALSE(model.setData(model.index(0), "x", SubtitleListModel::Text));
    EXPECT_EQ(model.getSubtitleAt(0), QString());
}

TEST(SubtitleListModel, LookupsAtBoundaries)
{
    QTemporaryDir dir;
    SubtitleListModel model;
    ASSERT_TRUE(model.loadFromSrtFile(writeFile(dir, "a.srt", kTwoCues)));
    // A cue covers its start but not its end: 1999 still gives the first text and 2000 already the
    // second. The later entries jump backwards and forwards, so a lookup that remembers its last
    // position must also cope with seeking.
    const struct {
        qint64 ms;
        const char* text;
    } cases[] = {{999, ""}, {1000, "first"}, {1999, "first"}, {2000, "second"}, {2999, "second"},
                 {3000, ""}, {1500, "first"}, {-5, ""}, {2500, "second"}, {1000, "first"}};
    for (const auto& c : cases)
        EXPECT_EQ(model.getSubtitleAt(c.ms), QString::fromUtf8(c.text)) << c.ms;
}

TEST(SubtitleListModel, ClearEmptiesTheList)
{
    QTemporaryDir dir;
    SubtitleListModel model;
    ASSERT_TRUE(model.loadFromSrtFile(writeFile(dir, "a.srt", kTwoCues)));
    QSignalSpy count(&model, &SubtitleListModel::countChanged);
    model.clear();
    EXPECT_EQ(model.count(), 0);
    // Clearing two rows gives one count signal, not one per row.
    EXPECT_EQ(count.size(), 1);
    EXPECT_EQ(model.getSubtitleAt(1500), QString());
}

TEST(SubtitleListModel, AnEditKeepsWhatTheReaderSkipped)
{
    // A hand-edited file: a note before the cues, a time the reader does not take, an empty
    // cue, a cue whose end is before its start, and a trailing remark.
    const QByteArray file = "Made by hand\n\n"
                            "1\n00:00:01,000 --> 00:00:02,000\nfirst\n\n"
                            "2\n00:00:03.5 --> 00:00:04,000\nhalf a time\n\n"
                            "3\n00:00:05,000 --> 00:00:06,000\n\n"
                            "4\n00:00:09,000 --> 00:00:08,000\nbackwards\n\n"
                            "5\n00:00:10,000 --> 00:00:11,000\nlast\n\n"
                            "THE END\n";
    QTemporaryDir dir;
    const QString path = writeFile(dir, "out.srt", file);
    SubtitleListModel model;
    ASSERT_TRUE(model.loadFromSrtFile(path));
    // Just the cues at 1 s and 10 s are accepted; the other blocks are kept aside as text.
    ASSERT_EQ(model.count(), 2);
    EXPECT_TRUE(model.setData(model.index(1), "the last", SubtitleListModel::Text));
    // Cues are renumbered by their place among the accepted ones, so the last goes from 5 to 2.
    // Skipped blocks keep their own numbers, which is why 2 appears twice. The closing remark
    // gains a blank line, because each block is written with one after it.
    EXPECT_EQ(readFile(path), QByteArray("Made by hand\n\n"
                                         "1\n00:00:01,000 --> 00:00:02,000\nfirst\n\n"
                                         "2\n00:00:03.5 --> 00:00:04,000\nhalf a time\n\n"
                                         "3\n00:00:05,000 --> 00:00:06,000\n\n"
                                         "4\n00:00:09,000 --> 00:00:08,000\nbackwards\n\n"
                                         "2\n00:00:10,000 --> 00:00:11,000\nthe last\n\n"
                                         "THE END\n\n"));
    // Read again, the same cues and the same bytes.
    SubtitleListModel again;
    ASSERT_TRUE(again.loadFromSrtFile(path));
    EXPECT_EQ(again.count(), 2);
    const QByteArray saved = readFile(path);
    // Saving without an edit must be stable: the skipped blocks are found again in the same places
    // and no further blank lines pile up.
    EXPECT_TRUE(again.saveToSrtFile(path));
    EXPECT_EQ(readFile(path), saved);
}
