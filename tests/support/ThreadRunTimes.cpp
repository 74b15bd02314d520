/*
 * Sums up each thread name's running time and wake-ups from /proc, and subtracts two such
 * readings. A test calls of() before and after the work and hands both maps to gained().
 */
#include "ThreadRunTimes.h"

#include "TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QList>

namespace ThreadRunTimes {

std::map<QString, Use> of(qint64 pid)
{
    std::map<QString, Use> use;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString task = tasks + QLatin1Char('/') + tid;
        const QString name = tid.toLongLong() == pid
            ? QStringLiteral("GUI thread")
            : QString::fromUtf8(TestEnvironment::readFile(task + QStringLiteral("/comm"))).trimmed();
        // "run time (ns), time waiting to run (ns), times run"
        const QList<QByteArray> fields = TestEnvironment::readFile(task + QStringLiteral("/schedstat")).trimmed().split(' ');
        Use& thread = use[name];
        // A thread that ended since the listing leaves no fields, and value() then adds 0.
        thread.runNs += fields.value(0).toLongLong();
        thread.runs += fields.value(2).toLongLong();
    }
    return use;
}

std::map<QString, Use> gained(const std::map<QString, Use>& before, const std::map<QString, Use>& after)
{
    std::map<QString, Use> gain;
    for (const auto& [name, later] : after) {
        const auto earlier = before.find(name);
        // A name first seen in the later reading counts from zero.
        const Use first = earlier == before.end() ? Use() : earlier->second;
        // From 5 ns in 10 runs to 8 ns in 12, the gain is 3 ns in 2.
        if (later.runNs > first.runNs)
            gain[name] = {later.runNs - first.runNs, std::max<qint64>(0, later.runs - first.runs)};
    }
    return gain;
}

} // namespace ThreadRunTimes
