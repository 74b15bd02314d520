// The history reader fed seeded mutations of a valid history.json: no crash, no sanitizer
// report, times within range, and the projects it lists left as they are.
#include "FileFuzzer.h"
#include "FolderSnapshot.h"
#include "project/HistoryListModel.h"
#include "project/JsonRead.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

TEST(HistoryFileFuzz, MutatedHistoriesReadSafely)
{
    FileFuzzer fuzzer(QStringLiteral("history"), FileFuzzer::Kind::Json);
    const QString storage = fuzzer.scratchPath(QStringLiteral("storage"));
    const QString projects = fuzzer.scratchPath(QStringLiteral("projects"));
    const QString historyFile = storage + QStringLiteral("/history.json");
    {
        // The model writes the history itself, so the mutations start from the format it really
        // saves. It is gone before the file is read below.
        HistoryListModel model(storage, nullptr);
        for (int i = 0; i < 4; ++i) {
            const QString id = QStringLiteral("p%1").arg(i);
            const QString path = QDir(projects).filePath(id + QStringLiteral(".korvanta"));
            const QJsonObject project{{"version", "1.0"}, {"sessionId", id}, {"duration", 1000 * i},
                                      {"startTime", "2024-02-29T10:00:00"},
                                      {"thumbnailPath", projects + QStringLiteral("/assets/%1/thumbnail.jpg").arg(id)}};
            ASSERT_TRUE(TestEnvironment::writeFile(path, QJsonDocument(project).toJson()));
            ASSERT_TRUE(TestEnvironment::writeFile(projects + QStringLiteral("/assets/%1/video.mp4").arg(id), "mp4"));
            ASSERT_TRUE(model.addHistory(path, QStringLiteral("Project %1").arg(i)));
        }
    }
    const QList<QByteArray> valid{TestEnvironment::readFile(historyFile)};
    ASSERT_FALSE(valid.first().isEmpty());
    // Taken of the projects alone: the storage folder changes with every input.
    const FolderSnapshot before(projects);

    int rows = 0;
    const int count = fuzzer.run(valid, FileFuzzer::inputCount(1500), [&](const QByteArray& input) {
        ASSERT_TRUE(TestEnvironment::writeFile(historyFile, input));
        // A new model for each input, so no rows from the input before can hide a failed read.
        HistoryListModel model(storage, nullptr);
        for (int row = 0; row < model.count(); ++row) {
            ++rows;
            const QVariantMap entry = model.get(row);
            for (const char* key : {"createdTime", "modifiedTime", "duration"}) {
                // A missing or unconvertible value turns into 0 here and passes; the check is
                // about numbers out of range.
                const qint64 ms = entry.value(QLatin1String(key)).toLongLong();
                EXPECT_TRUE(ms >= 0 && ms <= JsonRead::kMaxWallClockMs) << key << " " << ms;
            }
        }
        // Saving works on the mutated rows too, and must leave the project files alone. The
        // history file it writes does not matter, as the next input replaces it.
        model.save();
    });
    EXPECT_EQ(count, FileFuzzer::inputCount(1500));
    // Guards against a run where nearly every input is refused and the checks above hardly
    // execute: 1500 inputs must give at least 1501 rows, where intact files would give 6000.
    EXPECT_GT(rows, count);
    EXPECT_EQ(FolderSnapshot(projects).differencesFrom(before), QStringList());
    std::printf("history reader: %d inputs, %d rows\n", count, rows);
}
