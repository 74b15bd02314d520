/*
 * Hands tasks from a producer to one thread through a bounded queue. One mutex guards the queue,
 * the two flags and the error text, and one condition variable reports every change to both sides.
 * start comes first; finish lets the queue drain, while stop empties it before joining.
 */
#include "compose/EncodeWorker.h"

#include <algorithm>

EncodeWorker::EncodeWorker(int capacity)
    : m_capacity(std::size_t(std::max(1, capacity)))
{
}

EncodeWorker::~EncodeWorker()
{
    stop();
}

void EncodeWorker::start()
{
    // An earlier thread has to be joined first, since assigning to a joinable std::thread
    // terminates the process.
    stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closing = false;
    m_failed = false;
    m_error.clear();
    m_thread = std::thread(&EncodeWorker::run, this);
}

bool EncodeWorker::post(Task task)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Failure and closing also end the wait, or a producer blocked on a full queue would never
    // return.
    m_changed.wait(lock, [this] { return m_failed || m_closing || m_tasks.size() < m_capacity; });
    if (m_failed || m_closing || !m_thread.joinable())
        return false;
    m_tasks.push_back(std::move(task));
    m_changed.notify_all();
    return true;
}

bool EncodeWorker::finish()
{
    join();
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_failed;
}

void EncodeWorker::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.clear();
    }
    join();
}

void EncodeWorker::join()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
        m_changed.notify_all();
    }
    m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tasks.clear();
}

QString EncodeWorker::error() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

void EncodeWorker::run()
{
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Closing alone does not end the loop: tasks still queued run first, which is what
            // finish relies on.
            m_changed.wait(lock, [this] { return m_closing || !m_tasks.empty(); });
            if (m_tasks.empty())
                return; // closing and nothing left
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
            m_changed.notify_all();
        }
        QString error;
        const bool ok = task(error);
        // The task (and what it holds, pictures say) goes before the producer hears of room.
        task = nullptr;
        if (!ok) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failed = true;
            m_error = error;
            // Clearing the queue and notifying releases a waiting producer, whose post then
            // returns false.
            m_tasks.clear();
            m_changed.notify_all();
            return;
        }
    }
}
