/*
 * Runs queued tasks on one thread, which sleeps on m_wake until there is work or a shutdown.
 * async() and shutdown() change the shared state under m_mutex and then wake it; sync() builds on
 * async() and waits for the result.
 */
#include "capture/SerialQueue.h"

#include "capture/AsyncResult.h"

#include <pthread.h>

SerialQueue::SerialQueue(const QString& name)
    : m_name(name)
{
    m_thread = std::thread([this] { run(); });
    // Thread names are limited to 15 bytes; keep the distinctive tail.
    QByteArray shortName = m_name.toUtf8();
    if (shortName.size() > 15)
        shortName = shortName.right(15);
    pthread_setname_np(m_thread.native_handle(), shortName.constData());
}

SerialQueue::~SerialQueue()
{
    shutdown();
}

bool SerialQueue::async(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
    return true;
}

bool SerialQueue::sync(const std::function<void()>& task)
{
    // Queuing and waiting from the queue's own thread would block it for good, as the task could
    // not start.
    if (isCurrent()) {
        task();
        return true;
    }
    AsyncResult<bool> done;
    if (!async([task, done]() mutable {
            task();
            done.set(true);
        }))
        return false;
    return done.wait().value_or(false);
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void SerialQueue::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    // A thread cannot join itself, so a shutdown from a task just sets the flag, and the loop ends
    // once the queue is empty.
    if (m_thread.joinable() && !isCurrent())
        m_thread.join();
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            // Awake with no tasks means stopping; tasks queued before the shutdown still run
            // first.
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Run without the lock, so a task may itself call async().
        task();
    }
}
