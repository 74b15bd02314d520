#pragma once

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class PulseConnection;

// Brings a capture back after its sound server went away, on a thread of its own: an attempt
// at once and then one every retry interval until one succeeds, each after a tick (the capture
// fills the time since its sound went with silence there). Closing it ends the attempt in
// flight at once, without waiting on the server, and joins the thread.
class PulseReconnector
{
public:
    struct Steps
    {
        std::function<void()> tick;
        // True once sound flows again.
        std::function<bool()> attempt;
    };

    // threadName: at most 15 bytes, as the system keeps.
    PulseReconnector(const QString& threadName, int retryMs, Steps steps);
    ~PulseReconnector();

    PulseReconnector(const PulseReconnector&) = delete;
    PulseReconnector& operator=(const PulseReconnector&) = delete;

    // From any thread, the event thread of a connection too: begins the attempts unless it is
    // closed; while they run, another round follows the one that succeeds.
    void trigger();
    // Whether attempts are due or running.
    bool isActive() const;
    // Not from its own thread: stops the attempts, interrupts the connection an attempt
    // watches, and joins the thread. Triggers are ignored from then on until open().
    void close();
    void open();

    // During an attempt, on its thread: the connection close() interrupts (null: none). False
    // when closing already; the attempt then gives up.
    bool watch(PulseConnection* connection);

private:
    void run();

    const QString m_threadName;
    const int m_retryMs;
    const Steps m_steps;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    // Closed until a capture opens it.
    bool m_closed = true;
    bool m_triggered = false;
    bool m_active = false;
    PulseConnection* m_watched = nullptr;
    // close() is interrupting m_watched, which must stay until it is done.
    bool m_interrupting = false;
};
