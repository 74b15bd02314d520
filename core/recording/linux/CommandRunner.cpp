/*
 * Starts a program, blocks the caller until it ends or its time runs out, and turns the outcome
 * into a bool, with a tagged warning for each kind of failure.
 */
#include "recording/linux/CommandRunner.h"

#include <QDebug>
#include <QProcess>

CommandRunner::CommandRunner(const QByteArray& logTag)
    : m_logTag(logTag)
{
}

bool CommandRunner::run(const QString& program, const QStringList& arguments, QByteArray* standardOutput,
                        QByteArray* standardError) const
{
    QProcess process;
    process.start(program, arguments, QIODevice::ReadWrite);
    if (!process.waitForFinished(kTimeoutMs)) {
        qWarning() << (m_logTag + " 命令超时:").constData() << program << arguments;
        // Waiting again after the kill gives the process time to end before the QProcess on the
        // stack is destroyed.
        process.kill();
        process.waitForFinished(kKillWaitMs);
        return false;
    }
    const QByteArray output = process.readAllStandardOutput();
    const QByteArray error = process.readAllStandardError();
    // Filled before the exit check, so a failing program's output still reaches the caller; after
    // a timeout both stay untouched.
    if (standardOutput)
        *standardOutput = output;
    if (standardError)
        *standardError = error;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << (m_logTag + " 命令失败:").constData() << program << arguments << "exitCode:"
                   << process.exitCode() << "stderr:" << QString::fromUtf8(error.trimmed());
        return false;
    }
    return true;
}
