/*
 * Checks the SRT reader and the writers against each other. SubtitleParser turns text into
 * entries, reports why a load failed and keeps skipped blocks aside, while SrtWriter,
 * TranscriberLoader and SubtitleListModel write cues out. Table cases pin down what the reader
 * accepts, and the round trips then require that written cues read back with the same times and
 * normalized text. The writer has to clean text and times first, since a blank line inside a cue
 * or an end before its start would not survive reading.
 */
#include "CapturedMessages.h"

#include "subtitles/SrtWriter.h"
#include "subtitles/SubtitleListModel.h"
#include "subtitles/SubtitleParser.h"
#include "subtitles/TranscriberLoader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One input with its expected outcome. The expected list does double duty: when it is empty,
// loadFromFile must return false and the error text is compared.
struct ReadCase {
    const char* name;
    QByteArray content;
    QList<SubtitleEntry> expected; // empty: refused
    const char* error = "";
};

// Times are worked out in milliseconds: 01:02:03,004 is 3600000 + 120000 + 3000 + 4 = 3723004. A
// block needs its number line directly before the time line, and it ends at a blank line, so a
// bare 42 under a cue is still text.
QList<ReadCase> readCases()
{
    // The byte-order mark is a separate literal because a following 1 would be read as part of the
    // hex escape. The binary case passes its length, 12, because the leading zero byte would
    // otherwise end the string at once and turn it into the empty case.
    return {
        {"point or comma before the milliseconds",
         "1\n00:00:01.500 --> 00:00:03,000\nHello\n", {{1, 1500, 3000, "Hello"}}},
        {"CRLF line ends", "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\nB\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nC\r\n",
         {{1, 1000, 2000, "A\nB"}, {2, 3000, 4000, "C"}}},
        {"lone CR line ends", "1\r00:00:01,000 --> 00:00:02,000\rA\r\r",
         {{1, 1000, 2000, "A"}}},
        {"byte-order mark", "\xEF\xBB\xBF" "1\n00:00:01,000 --> 00:00:02,000\nA\n", {{1, 1000, 2000, "A"}}},
        {"hours, minutes, seconds, milliseconds", "7\n01:02:03,004 --> 10:00:00,999\nx\n",
         {{7, 3723004, 36000999, "x"}}},
        {"block without text is dropped, next still read",
         "1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n", {{2, 3000, 4000, "B"}}},
        {"missing number line skips the block",
         "00:00:01,000 --> 00:00:02,000\nlost\n\n3\n00:00:05,000 --> 00:00:06,000\nkept\n",
         {{3, 5000, 6000, "kept"}}},
        {"digits inside a cue stay text", "1\n00:00:01,000 --> 00:00:02,000\nA\n42\n", {{1, 1000, 2000, "A\n42"}}},
        {"text lines are trimmed", "1\n00:00:01,000 --> 00:00:02,000\n  padded \t\n", {{1, 1000, 2000, "padded"}}},
        {"number without time line", "1\nno time here\n\n2\n00:00:01,000 --> 00:00:02,000\nok\n", {{2, 1000, 2000, "ok"}}},
        {"three-digit hours read back", "1\n100:00:00,000 --> 100:00:01,000\nlong\n",
         {{1, 360000000, 360001000, "long"}}},
        {"not SRT", "<html><body>hello</body></html>\n", {}, "未能解析出任何字幕条目"},
        {"binary", QByteArray("\x00\x01\xff\xfe\x80garbage", 12), {}, "未能解析出任何字幕条目"},
        {"empty", "", {}, "字幕内容为空"},
    };
}

} // namespace

TEST(SubtitleParser, ReadsEdgeCasesFromFiles)
{
    QTemporaryDir dir;
    for (const ReadCase& c : readCases()) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("case.srt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        // Closing flushes the content to disk before the parser opens the same path.
        file.close();
        SubtitleParser parser;
        EXPECT_EQ(parser.loadFromFile(path), !c.expected.isEmpty());
        // The sizes must match before the loop indexes both lists, hence an assertion that stops
        // the test.
        ASSERT_EQ(parser.entries().size(), c.expected.size());
        for (int i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(parser.entries()[i].index, c.expected[i].index);
            EXPECT_EQ(parser.entries()[i].startMs, c.expected[i].startMs);
            EXPECT_EQ(parser.entries()[i].endMs, c.expected[i].endMs);
            EXPECT_EQ(parser.entries()[i].text, c.expected[i].text);
        }
        EXPECT_EQ(parser.errorString(), QString::fromUtf8(c.error));
    }
}

TEST(SubtitleParser, UnreadableFileIsReported)
{
    SubtitleParser parser;
    EXPECT_FALSE(parser.loadFromFile("/nonexistent/x.srt"));
    EXPECT_EQ(parser.errorString(), "无法打开字幕文件: /nonexistent/x.srt");
}

TEST(SubtitleParser, TimecodeConversion)
{
    SubtitleParser parser;
    // Minutes are not limited to 59: 75 * 60000 = 4500000. The next line shows that a time is
    // found inside other text and may have a single hour digit. Without milliseconds the result is
    // -1, which can't be mistaken for a time.
    EXPECT_EQ(parser.parseTimecode("00:75:00,000"), 4500000);
    EXPECT_EQ(parser.parseTimecode("at 1:00:00.001 or so"), 3600001);
    EXPECT_EQ(parser.parseTimecode("00:00:01"), -1);
    EXPECT_EQ(SubtitleListModel::formatTimecode(0), "00:00:00,000");
    EXPECT_EQ(SubtitleListModel::formatTimecode(3723004), "01:02:03,004");
    EXPECT_EQ(SubtitleListModel::formatTimecode(360000000), "100:00:00,000");
}

TEST(SubtitleParser, BothWritersProduceTheSameBytes)
{
    QTemporaryDir dir;
    TranscriptResult result;
    // The third segment is blank and gets dropped without leaving a gap in the numbers, so the
    // fourth is written as 3. Its lines are trimmed and the empty one between them removed, since
    // a blank line would end the cue on reading.
    result.segments = {{0, 1500, "Hello", 1.0f}, {1500, 3000, "two\nlines", 1.0f}, {3000, 3500, "   ", 1.0f},
                       {3500, 4000, "after  \n\n  blank", 1.0f}};
    const QString first = dir.filePath("first.srt");
    ASSERT_TRUE(TranscriberLoader::saveToSRT(result, first));
    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are kept in memory because the same path is overwritten with an empty transcript
    // further down.
    const QByteArray written = file.readAll();
    EXPECT_EQ(written, QByteArray("1\n00:00:00,000 --> 00:00:01,500\nHello\n\n"
                                  "2\n00:00:01,500 --> 00:00:03,000\ntwo\nlines\n\n"
                                  "3\n00:00:03,500 --> 00:00:04,000\nafter\nblank\n\n"));
    SubtitleListModel model;
    ASSERT_TRUE(model.loadFromSrtFile(first));
    const QString second = dir.filePath("second.srt");
    ASSERT_TRUE(model.saveToSrtFile(second));
    QFile again(second);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), written);

    // A transcript without segments is a success that leaves an empty file, replacing the earlier
    // cues. A directory that doesn't exist is a failure, as the last check shows.
    EXPECT_TRUE(TranscriberLoader::saveToSRT(TranscriptResult{}, first));
    EXPECT_EQ(QFileInfo(first).size(), 0);
    EXPECT_FALSE(TranscriberLoader::saveToSRT(result, dir.filePath("missing/dir/out.srt")));
}

TEST(SubtitleParser, TenThousandCuesRoundTripByteForByte)
{
    QList<SubtitleEntry> cues;
    for (int i = 0; i < 10000; ++i) {
        // The i % 7 term makes the spacing uneven. Since the duration grows with i, later cues
        // overlap: cue 300 runs from 370206 to 371506, while cue 301 starts at 371434. Overlaps
        // must come back unchanged.
        const qint64 start = qint64(i) * 1234 + (i % 7);
        QString text = QStringLiteral("Cue %1 — ünïcødé 字幕").arg(i);
        if (i % 3 == 0)
            text += QStringLiteral("\n  second line %1  ").arg(i);
        if (i % 11 == 0)
            text += QStringLiteral("\n\n\r\nafter blank");
        if (i % 13 == 0)
            text += QStringLiteral("\n%1").arg(i); // digits-only line inside the text
        // The index is left at 0 because the writer numbers cues by position; the check below
        // expects i + 1.
        cues.append({0, start, start + 1000 + i, text});
    }
    const QByteArray first = SrtWriter::encode(cues);
    SubtitleParser parser;
    ASSERT_TRUE(parser.parseFromString(QString::fromUtf8(first)));
    ASSERT_EQ(parser.entries().size(), cues.size());
    for (int i = 0; i < cues.size(); ++i) {
        ASSERT_EQ(parser.entries()[i].index, i + 1);
        ASSERT_EQ(parser.entries()[i].startMs, cues[i].startMs);
        ASSERT_EQ(parser.entries()[i].endMs, cues[i].endMs);
        // The original text can't be compared directly, because padding and blank lines are
        // removed on writing.
        ASSERT_EQ(parser.entries()[i].text, SrtWriter::normalizedText(cues[i].text));
    }
    // Encoding the parsed cues again gives the same bytes, so normalizing text that is already
    // normalized must change nothing.
    EXPECT_EQ(SrtWriter::encode(parser.entries()), first);
}

TEST(SubtitleParser, TimesAreClampedToWhatTheReaderTakes)
{
    // Ten hour digits, a negative start, an end before its start.
    const QList<SubtitleEntry> cues = {{0, 10000000000LL * 3600000, 10000000000LL * 3600000 + 5, "far"},
                                       {0, -5, 1000, "early"},
                                       {0, 5000, 4000, "backwards"}};
    // The reader takes up to nine hour digits, so larger times are held at the greatest one that
    // fits instead of growing a tenth digit.
    EXPECT_EQ(SrtWriter::formatTimecode(10000000000LL * 3600000), "999999999:59:59,999");
    const QByteArray written = SrtWriter::encode(cues);
    SubtitleParser parser;
    ASSERT_TRUE(parser.parseFromString(QString::fromUtf8(written)));
    ASSERT_EQ(parser.entries().size(), 3);
    EXPECT_EQ(parser.entries()[0].startMs, SrtWriter::kMaxMs);
    // Start and end both hit the limit, which leaves a cue of zero length. The reader still
    // accepts it, since its end is not before its start.
    EXPECT_EQ(parser.entries()[0].endMs, SrtWriter::kMaxMs);
    EXPECT_EQ(parser.entries()[1].startMs, 0);
    EXPECT_EQ(parser.entries()[2].startMs, 5000);
    // The end is raised from 4000 to the start at 5000. Written as given, the cue would be skipped
    // on reading.
    EXPECT_EQ(parser.entries()[2].endMs, 5000);
}

TEST(SubtitleParser, ACueEndingBeforeItStartsIsSkippedWithAWarning)
{
    // Must exist before parsing starts, so that the warning is captured.
    CapturedMessages messages;
    SubtitleParser parser;
    ASSERT_TRUE(parser.parseFromString("1\n00:00:05,000 --> 00:00:04,000\nbackwards\n\n"
                                       "2\n00:00:06,000 --> 00:00:07,000\nfine\n"));
    ASSERT_EQ(parser.entries().size(), 1);
    EXPECT_EQ(parser.entries()[0].text, "fine");
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("字幕结束时间早于开始时间")), 1);
    ASSERT_EQ(parser.foreignBlocks().size(), 1);
    // Position 0 puts the skipped block ahead of the first accepted cue. Together with the
    // unchanged text, this is what lets a later save put it back in place.
    EXPECT_EQ(parser.foreignBlocks()[0].beforeCue, 0);
    EXPECT_EQ(parser.foreignBlocks()[0].text, "1\n00:00:05,000 --> 00:00:04,000\nbackwards");
}

TEST(SubtitleParser, OversizedFilesAreRefusedUnread)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.srt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\n00:00:01,000 --> 00:00:02,000\nA\n\n");
    // Sparse: no disk is used for the rest.
    ASSERT_TRUE(file.resize(SubtitleParser::kMaxFileBytes + 1));
    file.close();
    SubtitleParser parser;
    // One byte over the limit is enough to refuse the file, even though it begins with a valid
    // cue.
    EXPECT_FALSE(parser.loadFromFile(path));
    EXPECT_TRUE(parser.errorString().startsWith(QStringLiteral("字幕文件过大"))) << parser.errorString().toStdString();
    SubtitleListModel model;
    EXPECT_FALSE(model.loadFromSrtFile(path));
    // At the limit it is still read.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // This cuts off one byte. The file was reopened for reading and writing because opening it for
    // writing alone would truncate it and lose the cue at the start.
    ASSERT_TRUE(file.resize(SubtitleParser::kMaxFileBytes));
    file.close();
    EXPECT_TRUE(parser.loadFromFile(path));
}
