/*
 * Tests the message handler by sending real Qt messages through it and comparing the bytes of the
 * files it leaves. The fixture empties the log folder, fixes the clock and installs the handler
 * before each test, then undoes the last two, so names and time stamps are known in advance. The
 * last test returns to the real clock and lets two other processes write to the same folder at
 * once.
 */
#include "LogMessageHandler.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class LogMessageHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order counts: the folder is emptied and the clock fixed before the handler goes in,
        // so the first message already lands in a fresh 2024-03-05 file stamped 09:07:02.
        folder = LogMessageHandler::logFolderPath();
        QDir(folder).removeRecursively();
        LogMessageHandler::setClockForTesting([] {
            return QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2));
        });
        previous = qInstallMessageHandler(outputMessage);
    }
    void TearDown() override
    {
        // The earlier handler returns first, so no later message reaches the tested one once the
        // fixed clock is gone.
        qInstallMessageHandler(previous);
        LogMessageHandler::setClockForTesting({});
    }
    // A file that is missing or cannot be opened reads as empty, so a comparison with expected
    // text fails plainly.
    QByteArray read(const QString& name) const
    {
        QFile file(folder + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString folder;
    QtMessageHandler previous = nullptr;
};

} // namespace

TEST_F(LogMessageHandlerTest, LinesAreByteExactPerTypeAndFile)
{
    EXPECT_TRUE(folder.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)));
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/KorvantaLogs")));

    qWarning().noquote() << "x";
    EXPECT_EQ(read(QStringLiteral("2024-03-05_warning.txt")), QByteArray("Warning: 09:07:02  x\r\n"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/2024-03-05.txt")));

    qDebug().noquote() << "y";
    // The percent sign and %1 must come through unchanged, which fails if the text is ever used as
    // a format or has arguments filled into it.
    qInfo().noquote() << "[Engine] 100% done %1";
    qCritical().noquote() << "z";
    EXPECT_EQ(read(QStringLiteral("2024-03-05.txt")),
              QByteArray(" 09:07:02  y\r\n"
                         "Info   : 09:07:02  [Engine] 100% done %1\r\n"
                         "Critical: 09:07:02  z\r\n"));
    EXPECT_EQ(LogMessageHandler::labelFor(QtFatalMsg), QStringLiteral("Fatal   :"));

    // Chinese log texts are written as UTF-8.
    qDebug().noquote() << QStringLiteral("[Record] 录制开始");
    EXPECT_TRUE(read(QStringLiteral("2024-03-05.txt")).endsWith(QStringLiteral(" 09:07:02  [Record] 录制开始\r\n").toUtf8()));

    // Only its owner may enter the folder.
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    // The mask removes the file type bits and leaves the permissions to compare.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(LogMessageHandlerTest, DeletedFolderIsMadeAgain)
{
    qDebug().noquote() << "first";
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The handler has already written once here, so making the folder only at the first message
    // would lose this line.
    qDebug().noquote() << "second";
    EXPECT_EQ(read(QStringLiteral("2024-03-05.txt")), QByteArray(" 09:07:02  second\r\n"));
}

TEST_F(LogMessageHandlerTest, PlantedSymbolicLinksAreNotFollowed)
{
    // Set-up removed the log folder and may have left no parent for it, and a link can only be
    // made in an existing folder.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const QString elsewhere = QDir::tempPath() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);

    // The folder itself replaced by a link.
    ASSERT_TRUE(QFile::link(elsewhere, folder));
    qDebug().noquote() << "secret";
    EXPECT_FALSE(QFile::exists(elsewhere + QStringLiteral("/2024-03-05.txt")));
    // Removes the link itself and not the folder it points to, which makes room for a real folder.
    QFile::remove(folder);

    // A day's file replaced by a link.
    QDir().mkpath(folder);
    // The target does not exist yet, so a handler that followed the link would create it and be
    // noticed.
    const QString target = elsewhere + QStringLiteral("/victim.txt");
    ASSERT_TRUE(QFile::link(target, folder + QStringLiteral("/2024-03-05.txt")));
    qDebug().noquote() << "secret";
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(LogMessageHandlerTest, MessageRaisedInsideTheHandlerDoesNotDeadlock)
{
    // The clock is read under the handler's mutex; a warning raised there comes back into
    // the handler on the same thread and must be dropped, not wait for the mutex.
    LogMessageHandler::setClockForTesting([] {
        qWarning("raised inside the handler");
        return QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2));
    });
    qDebug().noquote() << "outer";
    EXPECT_EQ(read(QStringLiteral("2024-03-05.txt")), QByteArray(" 09:07:02  outer\r\n"));
    // Had the inner warning been written and not dropped, it would have made this file.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/2024-03-05_warning.txt")));
}

TEST_F(LogMessageHandlerTest, TwoProcessesAppendWholeLines)
{
    // The fixed clock never reaches the child processes, which name their files after the real
    // day. Every matching file is therefore read below, which also covers a run past midnight.
    LogMessageHandler::setClockForTesting({});
    const QString hammer = TestEnvironment::helperPath(QStringLiteral("korvanta_loghammer"));
    QProcess a, b;
    a.start(hammer, {QStringLiteral("3000"), QStringLiteral("A")});
    b.start(hammer, {QStringLiteral("3000"), QStringLiteral("B")});
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    ASSERT_EQ(a.exitCode(), 0);
    ASSERT_EQ(b.exitCode(), 0);

    QByteArray all;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files))
        if (!name.contains(QStringLiteral("warning")))
            all += read(name);
    const QList<QByteArray> lines = all.split('\n');
    int countA = 0, countB = 0;
    const QByteArray padding(200, '.');
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        ASSERT_TRUE(line.endsWith('\r')) << line.constData();
        // The leading blank and the double blank each give an empty field: "", time, "",
        // "[Hammer]", tag, number, padding make seven. Lines mixed by the two writers would upset
        // the count or the padding.
        const QList<QByteArray> fields = line.chopped(1).split(' ');
        // " hh:mm:ss  [Hammer] tag n padding"
        ASSERT_EQ(fields.size(), 7) << line.constData();
        ASSERT_EQ(fields[3], "[Hammer]");
        ASSERT_EQ(fields[6], padding);
        (fields[4] == "A" ? countA : countB)++;
    }
    EXPECT_EQ(countA, 3000);
    EXPECT_EQ(countB, 3000);
}
