// Cue look-ups from several threads while the GUI thread edits and reloads the model, as the
// preview and export threads do. Built a second time with ThreadSanitizer (see CMakeLists).
#include "subtitles/SubtitleListModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// With one cue every 100 ms the cues span 50,000 ms.
constexpr int kCues = 500;

// Cue i covers [i*100, i*100+80); its text names the file generation and the cue.
QByteArray srt(char generation)
{
    QByteArray out;
    for (int i = 0; i < kCues; ++i) {
        out += QByteArray::number(i + 1) + '\n';
        const qint64 start = qint64(i) * 100;
        out += QString("%1 --> %2\n")
                   .arg(SubtitleListModel::formatTimecode(start), SubtitleListModel::formatTimecode(start + 80))
                   .toUtf8();
        // Cue 7 of generation A reads "A7". The digits let a reader check that it got the right
        // cue, whichever file was loaded last.
        out += generation + QByteArray::number(i) + "\n\n";
    }
    return out;
}

void dropDebug(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Debug messages are dropped, while warnings and worse still reach the output.
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

// Four threads look up cues and work out from the time alone what they should get. They only count
// mistakes, and the test thread checks the count once they have been joined.
TEST(SubtitleCueThreads, LookupsStayCorrectWhileTheModelIsEdited)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.srt");
    const QString b = dir.filePath("b.srt");
    for (const auto& [path, generation] : {std::pair{a, 'A'}, std::pair{b, 'B'}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(srt(generation));
    }
    const QtMessageHandler previous = qInstallMessageHandler(dropDebug);
    SubtitleListModel model;
    ASSERT_TRUE(model.loadFromSrtFile(a));

    std::atomic_bool stop{false};
    std::atomic<int> wrong{0};
    std::atomic<long> lookups{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            // A different start value for each thread gives each its own sequence. The unsigned
            // arithmetic simply wraps on overflow.
            quint32 state = 12345u + t;
            while (!stop) {
                state = state * 1664525u + 1013904223u;
                // Forward runs (cache hits) mixed with jumps (binary search).
                const qint64 ms = (t % 2) ? qint64(state % (kCues * 100 + 200)) : (lookups.load() * 7) % (kCues * 100);
                const QString text = model.getSubtitleAt(ms);
                const int cue = int(ms / 100);
                // At 1234 ms the cue is 12 and 34 is below 80, so a text ending in 12 is due. At
                // 1290 ms the look-up falls in the gap and must be empty.
                const bool inside = ms < kCues * 100 && ms % 100 < 80;
                if (!inside) {
                    if (!text.isEmpty())
                        ++wrong;
                } else {
                    const QString number = QString::number(cue);
                    // The first letter may be A, B or E, as a reload or an edit can come just
                    // before the look-up. An empty text also counts as wrong, so a reader must
                    // never see the model half loaded.
                    if (text.mid(1) != number || !QString("ABE").contains(text.left(1)))
                        ++wrong;
                }
                ++lookups;
            }
        });
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int round = 0;
    while (std::chrono::steady_clock::now() < end) {
        ++round;
        // Round 50 loads b, round 100 loads a, and so on in turn.
        if (round % 50 == 0) {
            ASSERT_TRUE(model.loadFromSrtFile(round % 100 == 0 ? a : b));
        } else {
            // 37 and 500 share no factor, so the rounds spread over all rows: round 1 edits row 37
            // and round 14 row 18. The new text keeps the row number, which the readers check.
            const int row = (round * 37) % kCues;
            model.setData(model.index(row), QString("E%1").arg(row), SubtitleListModel::Text);
        }
    }
    // The readers use the model and the counters by reference, so they must end before those go
    // out of scope.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    qInstallMessageHandler(previous);
    EXPECT_EQ(wrong.load(), 0);
    // Without a fair number of look-ups, zero mistakes would prove little.
    EXPECT_GT(lookups.load(), 1000);
}
