#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A named thread that runs its tasks one after another, in the order they were queued.
class SerialQueue
{
public:
    explicit SerialQueue(const QString& name);
    // Runs what is still queued, then joins the thread.
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& name() const { return m_name; }
    // Queues a task; false once the queue has been shut down.
    bool async(std::function<void()> task);
    // Runs a task on the queue and waits for it; runs it at once when called from the queue.
    bool sync(const std::function<void()>& task);
    bool isCurrent() const;
    // Runs what is queued, refuses new tasks and joins the thread. Idempotent.
    void shutdown();

private:
    void run();

    QString m_name;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;
};
