/*
 * Runs and watches child processes, reads and writes files, asks the sound server for its lists
 * and narrows processor affinity for tests. The sound-server lookups go through run(), which
 * starts pactl anew for each question, so an answer is a snapshot and callers poll it with
 * waitFor(). File writers report to GoogleTest themselves as well as returning false; the readers
 * only return an empty or negative value. The affinity setters share processors(), which reads the
 * calling thread's own mask.
 */
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <sched.h>

namespace TestEnvironment {

QString helperPath(const QString& program)
{
    return QStringLiteral(KORVANTA_TEST_HELPER_DIR) + QLatin1Char('/') + program;
}

QString sourcePath(const QString& relative)
{
    // With the variable unset the root is empty and the result starts at the file system's root.
    const QByteArray root = qgetenv("KORVANTA_SOURCE_DIR");
    return QString::fromLocal8Bit(root) + QLatin1Char('/') + relative;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    if (!written)
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return written;
}

bool replaceFile(const QString& source, const QString& target)
{
    // The copy lies beside the target, so the rename stays within one file system and can swap the
    // name in one step.
    const QString next = target + QStringLiteral(".next");
    // QFile::copy() refuses to overwrite, so a copy left from an earlier run would make this one
    // fail.
    QFile::remove(next);
    const bool replaced = QFile::copy(source, next)
        && std::rename(QFile::encodeName(next).constData(), QFile::encodeName(target).constData()) == 0;
    if (!replaced)
        ADD_FAILURE() << "cannot replace " << target.toStdString();
    return replaced;
}

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

bool waitFor(const std::function<bool()>& predicate, int timeoutMs)
{
    return QTest::qWaitFor(predicate, timeoutMs);
}

QByteArray waitForLine(QProcess& process, int timeoutMs)
{
    QByteArray output;
    waitFor([&] {
        // A short wait for each round, so that the predicate keeps collecting pieces of a line.
        // The read takes whatever has come, so text after the first line end is used up and a
        // later read of the process does not see it.
        process.waitForReadyRead(10);
        output += process.readAllStandardOutput();
        return output.contains('\n') || process.state() != QProcess::Running;
    }, timeoutMs);
    const qsizetype end = output.indexOf('\n');
    return end < 0 ? QByteArray() : output.left(end);
}

void end(QProcess& process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // A process that ignores the request costs up to graceMs before it is killed.
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

int run(const QString& program, const QStringList& arguments, QByteArray* output, int timeoutMs)
{
    QProcess process;
    // Error output is mixed into the same stream, so *output holds both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    // On a timeout the caller's output stays untouched.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return -1;
    }
    if (output)
        *output = process.readAll();
    // A crash counts as -1 too, since its exit code means nothing.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

namespace {
// Two of the processors this process may use, or all of them.
cpu_set_t processors(bool two)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0 || !two)
        return allowed;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    // Takes the lowest two: from processors 2, 3, 6 and 7 it picks 2 and 3; from a single one,
    // just that.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    return chosen;
}
} // namespace

QJsonArray soundServerList(const QString& what)
{
    QByteArray output;
    run(QStringLiteral("pactl"), {QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("list"), what}, &output);
    // Text that is not JSON, or none because pactl did not run, gives an empty array.
    return QJsonDocument::fromJson(output).array();
}

namespace {
QJsonObject firstListed(const QString& what, const std::function<bool(const QJsonObject&)>& matches)
{
    for (const QJsonValue& entry : soundServerList(what)) {
        if (matches(entry.toObject()))
            return entry.toObject();
    }
    return {};
}
} // namespace

QJsonObject soundServerEntryNamed(const QString& what, const QString& name)
{
    return firstListed(what, [&](const QJsonObject& entry) { return entry[QStringLiteral("name")].toString() == name; });
}

QJsonObject soundServerEntryOf(const QString& what, qint64 processId)
{
    return firstListed(what, [&](const QJsonObject& entry) {
        // The server lists the id as text, hence the conversion. An entry without one reads as 0,
        // so the caller needs the id of a running process.
        return entry[QStringLiteral("properties")][QStringLiteral("application.process.id")].toString().toLongLong()
            == processId;
    });
}

void useTwoProcessors()
{
    // Process id 0 means the calling thread: threads already running keep their processors, those
    // it starts later inherit the two.
    const cpu_set_t two = processors(true);
    sched_setaffinity(0, sizeof(two), &two);
}

bool useTwoProcessorsIn(qint64 pid, bool two)
{
    const cpu_set_t chosen = processors(two);
    const QStringList threads = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // No threads found, as when the process is gone, gives false. In the loop the call comes
    // before "&& all", so one failure does not keep the remaining threads from being set.
    bool all = !threads.isEmpty();
    for (const QString& thread : threads) {
        // A thread may end meanwhile.
        all = (sched_setaffinity(pid_t(thread.toLongLong()), sizeof(chosen), &chosen) == 0 || errno == ESRCH) && all;
    }
    return all;
}

} // namespace TestEnvironment
