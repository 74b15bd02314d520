#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace TestEnvironment {
// Where the build put the test helper programs.
QString helperPath(const QString& program);
// The source tree, for fixtures kept in the repo.
QString sourcePath(const QString& relative);
// A file's bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);
// Writes the file, making its folder; a failure fails the test (and returns false).
bool writeFile(const QString& path, const QByteArray& bytes);
// Copies the source over the target in one step, so that a reader never finds the target
// missing (a sound client that finds no cookie makes one); a failure fails the test.
bool replaceFile(const QString& source, const QString& target);
// Processes Qt events until the predicate holds or the time is up.
bool waitFor(const std::function<bool()>& predicate, int timeoutMs);
// The first line a started process prints (without the line end); empty when none came in time.
QByteArray waitForLine(QProcess& process, int timeoutMs);
// Asks a started process to end, and kills it when it has not within the grace time.
void end(QProcess& process, int graceMs = 5000);
// Runs a program to its end; returns its exit code (-1 when it failed to run or timed out).
int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
        int timeoutMs = 60000);
// What the sound server lists of a kind ("sinks", "sink-inputs", …) through pactl, as JSON.
QJsonArray soundServerList(const QString& what);
// The first entry of that kind with the name, or opened by the process; empty when none.
QJsonObject soundServerEntryNamed(const QString& what, const QString& name);
QJsonObject soundServerEntryOf(const QString& what, qint64 processId);
// Threads started from here on get two of the processors this process may use: the speech
// recogniser asks for every processor, and its busy-waiting threads take minutes instead of a
// second on a machine that many test runs share.
void useTwoProcessors();
// The same for every thread another process has now (and the threads they start), or with
// two false every processor this process may use again; false when a thread could not be set.
bool useTwoProcessorsIn(qint64 pid, bool two = true);
// This process' resident memory in kB; -1 when it cannot be read.
qint64 residentKb();
}

// For GoogleTest tests: a fixture file that must be written.
#define ASSERT_WRITE(path, bytes) ASSERT_TRUE(TestEnvironment::writeFile(path, bytes))
