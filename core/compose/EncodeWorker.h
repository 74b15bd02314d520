#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs an export's encoding work (pictures into x264, sound into AAC, packets into the file)
// in order on a thread of its own, so composing the next pictures overlaps it. The queue is
// bounded: a producer that gets ahead waits for room. The first task that fails stops the
// work; its error is kept and later tasks are dropped.
class EncodeWorker
{
public:
    // A piece of work; on failure it returns false with the reason in error.
    using Task = std::function<bool(QString& error)>;

    explicit EncodeWorker(int capacity = 6);
    ~EncodeWorker();
    EncodeWorker(const EncodeWorker&) = delete;
    EncodeWorker& operator=(const EncodeWorker&) = delete;

    void start();
    // Queues a task, waiting while the queue is full; false (the task dropped) once a task
    // has failed or the worker is not running.
    bool post(Task task);
    // Waits until every queued task has run and stops the thread; false when one failed.
    bool finish();
    // Drops what is still queued, waits for the running task and stops the thread.
    void stop();
    QString error() const;

private:
    void run();
    void join();

    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Task> m_tasks;
    std::thread m_thread;
    bool m_closing = false; // no more tasks come; the thread ends when the queue is empty
    bool m_failed = false;
    QString m_error;
};
