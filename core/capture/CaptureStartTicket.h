#pragma once

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>

// What one blocking start shares with the worker that does the work. The caller waits a
// while, then a grace period; only when both have passed does it give up, and from then on
// the worker's result is thrown away. Whichever side comes first decides, under one lock,
// so a start is never reported as failed while its capture runs, nor the reverse.
class CaptureStartTicket
{
public:
    enum class Outcome {
        Started,
        Failed,
        TimedOut,
    };

    // Worker: whether the caller has given up.
    bool isCancelled() const;
    // Worker: hands over the result. commit runs under the ticket's lock when the caller still
    // waits (for a start, it marks the capture as running); false when the caller gave up,
    // and then commit does not run.
    bool finish(bool started, const QString& errorText, const std::function<void()>& commit = {});

    // Caller: waits up to waitMs, then up to graceMs more; gives up when both pass.
    Outcome await(int waitMs, int graceMs, QString* errorText);

private:
    enum class State {
        Pending,
        Finished,
        Cancelled,
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    State m_state = State::Pending;
    bool m_started = false;
    QString m_errorText;
};
