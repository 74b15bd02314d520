#pragma once

#include <QString>

#include <spa/utils/hook.h>

#include <functional>

struct pw_context;
struct pw_core;
struct pw_thread_loop;

// A connection to a PipeWire server on a socket it is given, with its own event thread (a thread
// loop). Everything made on the core calls back on that thread with the loop's lock held.
// disconnect() undoes connect() and stops the thread, so no callback runs after it returns.
class PipeWireConnection
{
public:
    explicit PipeWireConnection(const QString& threadName);
    ~PipeWireConnection();

    PipeWireConnection(const PipeWireConnection&) = delete;
    PipeWireConnection& operator=(const PipeWireConnection&) = delete;

    // Takes the connected socket over (it is closed on failure too) and brings the thread up;
    // false with the reason on failure.
    bool connect(int fd, QString* error);
    // Idempotent; not from the event thread.
    void disconnect();

    pw_core* core() const { return m_core; }
    bool isEventThread() const;

    // With the lock held: waits until the server has answered every earlier request. False when
    // the time ran out or the connection was lost first.
    bool roundTrip(int timeoutMs);
    // With the lock held: waits until the predicate holds (checked whenever wake() is called),
    // false when the time ran out first.
    bool waitUntil(const std::function<bool()>& predicate, int timeoutMs);
    // The same on any thread loop, woken by pw_thread_loop_signal().
    static bool waitUntil(pw_thread_loop* loop, const std::function<bool()>& predicate, int timeoutMs);
    // From the event thread: lets waitUntil() look at its predicate again.
    void wake();

    // Called once, on the event thread, when the server closes the connection or reports it
    // broken. Set it with the lock held.
    void setLostHandler(std::function<void(const QString& error)> handler);
    bool isLost() const { return m_lost; }

    // Holds the loop's lock for its scope, unless on the event thread (which holds it already).
    class Locker
    {
    public:
        explicit Locker(PipeWireConnection& connection);
        ~Locker();
        Locker(const Locker&) = delete;
        Locker& operator=(const Locker&) = delete;

    private:
        pw_thread_loop* m_loop;
        bool m_locked;
    };

private:
    static void onCoreDone(void* data, uint32_t id, int seq);
    static void onCoreError(void* data, uint32_t id, int seq, int res, const char* message);

    QString m_threadName;
    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    spa_hook m_coreListener{};
    bool m_listening = false;
    int m_lastDoneSeq = -1;
    bool m_lost = false;
    std::function<void(const QString&)> m_lostHandler;
};
