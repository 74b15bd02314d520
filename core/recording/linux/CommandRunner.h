#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs a program with an argument list (never through a shell) and waits a bounded time for it.
class CommandRunner
{
public:
    static constexpr int kTimeoutMs = 3000;
    static constexpr int kKillWaitMs = 1000;

    // logTag begins every warning, e.g. "[SystemController][Linux]".
    explicit CommandRunner(const QByteArray& logTag);

    // True when the program ran to a normal exit with code 0 within kTimeoutMs. A program that
    // cannot be started counts as one that did not finish in time; one that runs too long is
    // killed.
    bool run(const QString& program, const QStringList& arguments, QByteArray* standardOutput = nullptr,
             QByteArray* standardError = nullptr) const;

private:
    QByteArray m_logTag;
};
