/*
 * Runs reconnect attempts on one worker thread that the first trigger() starts and close() joins.
 * Flags under one mutex steer run(): a trigger is noted, taken when a round starts, and the round
 * repeats tick and attempt until one succeeds or the object is closed. An attempt registers its
 * connection through watch(), which lets close() break a blocking call.
 */
#include "capture/linux/PulseReconnector.h"

#include "capture/linux/PulseConnection.h"

#include <pthread.h>

#include <chrono>

PulseReconnector::PulseReconnector(const QString& threadName, int retryMs, Steps steps)
    : m_threadName(threadName)
    , m_retryMs(retryMs)
    , m_steps(std::move(steps))
{
}

PulseReconnector::~PulseReconnector()
{
    close();
}

void PulseReconnector::trigger()
{
    std::lock_guard lock(m_mutex);
    // While attempts run, one more round follows them.
    if (m_closed || m_triggered)
        return;
    m_triggered = true;
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { run(); });
        // The new thread cannot get past the mutex held here, so its handle is still valid for
        // naming.
        pthread_setname_np(m_thread.native_handle(), m_threadName.toUtf8().constData());
    }
    m_wake.notify_all();
}

bool PulseReconnector::isActive() const
{
    std::lock_guard lock(m_mutex);
    return m_triggered || m_active;
}

void PulseReconnector::close()
{
    PulseConnection* watched = nullptr;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_triggered = false;
        watched = m_watched;
        m_interrupting = watched != nullptr;
    }
    m_wake.notify_all();
    // Outside the lock: the connection's own handlers may trigger while it ends.
    if (watched)
        watched->interrupt();
    {
        std::lock_guard lock(m_mutex);
        m_interrupting = false;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_thread = std::thread();
}

void PulseReconnector::open()
{
    std::lock_guard lock(m_mutex);
    m_closed = false;
}

bool PulseReconnector::watch(PulseConnection* connection)
{
    std::unique_lock lock(m_mutex);
    // Holds an attempt that wants to unregister its connection until close() has finished
    // interrupting it; otherwise the connection could be destroyed under that call.
    m_wake.wait(lock, [this] { return !m_interrupting; });
    m_watched = m_closed ? nullptr : connection;
    return !m_closed;
}

void PulseReconnector::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_closed || m_triggered; });
        if (m_closed)
            return;
        // Cleared before the attempts, so a trigger arriving during them survives and starts
        // another round.
        m_triggered = false;
        m_active = true;
        while (!m_closed) {
            // The steps run unlocked because an attempt calls watch(), which takes this same
            // mutex.
            lock.unlock();
            m_steps.tick();
            const bool back = m_steps.attempt();
            lock.lock();
            if (back)
                break;
            m_wake.wait_for(lock, std::chrono::milliseconds(m_retryMs), [this] { return m_closed; });
        }
        m_active = false;
    }
}
