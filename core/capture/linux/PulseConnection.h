#pragma once

#include "capture/AsyncResult.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct pa_context;
struct pa_mainloop_api;
struct pa_operation;
struct pa_threaded_mainloop;

// A connection to the sound server (PulseAudio, or PipeWire's Pulse server) with its own event
// thread. Every callback of what is made on it runs on that thread with the loop's lock held.
// Objects that receive callbacks detach them under the lock before they go, and disconnect()
// stops the thread, so no callback runs after it returns.
class PulseConnection
{
public:
    explicit PulseConnection(const QString& threadName);
    ~PulseConnection();

    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Connects and waits until the server is ready. On failure, false with the server's reason,
    // or "timeout" when timeoutMs passed first.
    bool connect(int timeoutMs, QString* error);
    // Closes the connection and stops the event thread. Idempotent; not from the event thread.
    void disconnect();
    // From any thread but the event thread: ends the connection, so that every wait on it
    // (connect, await, streams getting ready) returns at once and a connect() still to come
    // fails; disconnect() is still needed.
    void interrupt();

    pa_context* context() const { return m_context; }
    // Whether the server answers on it; with the lock held.
    bool isReady() const;
    // The event loop's interface, for timers on the event thread.
    pa_mainloop_api* api() const;
    bool isEventThread() const;
    // The server's text for the connection's last error.
    QString lastError() const;

    using SuccessCallback = void (*)(pa_context* context, int success, void* userdata);
    // Starts an operation that reports success or failure and waits, without the lock, for its
    // answer. On failure, false with the server's reason or "timeout".
    bool await(const std::function<pa_operation*(SuccessCallback callback, void* userdata)>& start,
               int timeoutMs, QString* error);

    // Called once, on the event thread, when a ready connection fails or the server closes it.
    // Set it with the lock held.
    void setLostHandler(std::function<void(const QString& error)> handler);
    // Runs wake once the connection has ended (at once when it has), with the lock held: for a
    // waiter whose answer will then never come. Call with the lock held.
    void wakeOnEnd(std::function<void()> wake);

    // Keeps a callback's state until the event thread has stopped, so a completion that comes
    // after its waiter gave up lands harmlessly. Call with the lock held.
    template<typename T>
    T* keepAlive(std::shared_ptr<T> state)
    {
        T* raw = state.get();
        m_keepAlive.push_back(std::move(state));
        return raw;
    }

    // Holds the loop's lock for its scope, unless on the event thread (which holds it already).
    class Locker
    {
    public:
        explicit Locker(PulseConnection& connection);
        ~Locker();
        Locker(const Locker&) = delete;
        Locker& operator=(const Locker&) = delete;

    private:
        pa_threaded_mainloop* m_mainloop;
        bool m_locked;
    };

private:
    static void contextStateCallback(pa_context* context, void* userdata);
    // Makes the loop and the context and starts connecting; the reason when that failed.
    QString setUp();
    // Under the lock.
    void runEndWakers();

    QString m_threadName;
    // Guards the loop and context against interrupt() from another thread while they are made
    // or freed.
    std::mutex m_setupMutex;
    bool m_interrupted = false;
    bool m_ended = false;
    std::vector<std::function<void()>> m_endWakers;
    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    AsyncResult<bool> m_ready;
    bool m_wasReady = false;
    std::function<void(const QString&)> m_lostHandler;
    std::vector<std::shared_ptr<void>> m_keepAlive;
};
