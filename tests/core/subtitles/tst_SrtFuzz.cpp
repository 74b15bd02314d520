// The SRT reader on seeded random mutations of well-formed and malformed files: every input
// is either read or refused, what it reads is well-formed, and what it reads writes and reads
// back unchanged.
#include "SrtFuzzInputs.h"

#include "subtitles/SrtWriter.h"
#include "subtitles/SubtitleParser.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kInputs = 20000;
constexpr quint32 kSeed = 0x5eed0018;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

QList<QByteArray> seeds()
{
    return {
        "1\n00:00:01,000 --> 00:00:02,500\nHello\n\n2\n00:00:03.000 --> 00:00:04,000\nTwo\nlines\n\n",
        "\xEF\xBB\xBF" "1\r\n00:00:00,000 --> 00:00:01,000\r\nCRLF\r\n\r\n",
        "3\n10:59:59,999 --> 11:00:00,000\n  spaced  \n42\n\n4\n00:00:05,000 --> 00:00:06,000\n\n",
        "00:00:01,000 --> 00:00:02,000\nno number\n\n7\nno time\n\n8\n1:02:03.004-->1:02:04.000\nx",
        "1\n123:00:00,000 --> 123:00:01,000\n字幕 ünïcødé\n",
    };
}

QList<QByteArray> tokens()
{
    return {"-->", " --> ", "\r\n", "\r", "\n\n", "\xEF\xBB\xBF", "2147483647", "2147483648", "0",
            "99:99:99,999", "999999999:00:00,000", "00:00:00,000 --> 00:00:00,000", "\xC3", "\x00"};
}

} // namespace

TEST(SrtFuzz, MutatedFilesAreReadOrRefused)
{
    const QtMessageHandler previous = qInstallMessageHandler(quiet);
    SrtFuzzInputs inputs(seeds(), tokens(), kSeed);
    QTemporaryDir dir;
    const QString path = dir.filePath("fuzz.srt");
    int accepted = 0;
    for (int i = 0; i < kInputs; ++i) {
        const QByteArray input = inputs.next();
        SubtitleParser parser;
        bool ok;
        if (i % 10 == 0) { // a share goes through the file reader
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(input);
            file.close();
            ok = parser.loadFromFile(path);
        } else {
            ok = parser.parseFromString(QString::fromUtf8(input));
        }
        ASSERT_EQ(ok, !parser.entries().isEmpty()) << "input " << i;
        ASSERT_EQ(ok, parser.errorString().isEmpty()) << "input " << i;
        if (!ok)
            continue;
        ++accepted;
        for (const SubtitleEntry& entry : parser.entries()) {
            ASSERT_GT(entry.index, 0) << "input " << i;
            ASSERT_GE(entry.startMs, 0) << "input " << i;
            ASSERT_EQ(SrtWriter::normalizedText(entry.text), entry.text) << "input " << i;
            ASSERT_FALSE(entry.text.isEmpty()) << "input " << i;
            ASSERT_GE(entry.endMs, entry.startMs) << "input " << i;
        }
        const QByteArray written = SrtWriter::encode(parser.entries());
        SubtitleParser again;
        ASSERT_TRUE(again.parseFromString(QString::fromUtf8(written))) << "input " << i;
        ASSERT_EQ(SrtWriter::encode(again.entries()), written) << "input " << i;
        // With what the reader skipped put back, the file reads to the same cues and the same
        // skipped blocks, and writes to the same bytes.
        const QByteArray whole = SrtWriter::encode(parser.entries(), parser.foreignBlocks());
        SubtitleParser kept;
        ASSERT_TRUE(kept.parseFromString(QString::fromUtf8(whole))) << "input " << i;
        ASSERT_EQ(SrtWriter::encode(kept.entries()), written) << "input " << i;
        ASSERT_EQ(SrtWriter::encode(kept.entries(), kept.foreignBlocks()), whole) << "input " << i;
    }
    qInstallMessageHandler(previous);
    // The mutations keep enough structure for the reader to get past the first line.
    EXPECT_GT(accepted, kInputs / 10);
    RecordProperty("inputs", kInputs);
    RecordProperty("accepted", accepted);
    std::printf("SRT fuzz: %d inputs (seed %#x), %d read, %d refused\n", kInputs, kSeed, accepted,
                kInputs - accepted);
}
