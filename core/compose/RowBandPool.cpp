#include "compose/RowBandPool.h"

#include <QThread>

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// How long an idle worker keeps looking before it sleeps: longer than the gap between the
// passes of one frame, far shorter than the gap between frames.
constexpr auto kSpin = std::chrono::microseconds(300);

} // namespace

RowBandPool& RowBandPool::instance()
{
    static RowBandPool pool(std::max(QThread::idealThreadCount(), 1) - 1);
    return pool;
}

RowBandPool::RowBandPool(int workers)
{
    for (int i = 0; i < workers; ++i)
        m_threads.emplace_back([this] { workerLoop(); });
}

RowBandPool::~RowBandPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_epoch.fetch_add(1);
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void RowBandPool::work(Job& job)
{
    for (;;) {
        const int index = job.next.fetch_add(1, std::memory_order_relaxed);
        if (index >= job.bands)
            return;
        const int begin = index * job.step;
        job.band(job.context, begin, std::min(job.rows, begin + job.step));
        job.done.fetch_add(1, std::memory_order_release);
    }
}

void RowBandPool::run(int rows, int bands, BandFunction band, void* context)
{
    bands = std::clamp(bands, 1, std::max(rows, 1));
    if (rows <= 0)
        return;
    if (bands == 1 || m_threads.empty()) {
        band(context, 0, rows);
        return;
    }
    Job job;
    job.band = band;
    job.context = context;
    job.rows = rows;
    job.step = (rows + bands - 1) / bands;
    job.bands = (rows + job.step - 1) / job.step;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(&job);
        m_epoch.fetch_add(1, std::memory_order_release);
    }
    m_wake.notify_all();
    work(job);
    for (int spins = 0; job.done.load(std::memory_order_acquire) < job.bands; ++spins) {
        if (spins < 4096)
            relax();
        else
            std::this_thread::yield();
    }
    {
        std::lock_guard lock(m_mutex);
        m_jobs.erase(std::remove(m_jobs.begin(), m_jobs.end(), &job), m_jobs.end());
    }
    // A worker may still be about to find no band left; the job lives on this stack.
    while (job.users.load(std::memory_order_acquire) > 0)
        relax();
}

void RowBandPool::workerLoop()
{
    for (;;) {
        // Read before looking for work, so that a job posted after the look is not slept through.
        const unsigned seen = m_epoch.load(std::memory_order_acquire);
        Job* job = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
            for (Job* candidate : m_jobs) {
                if (candidate->next.load(std::memory_order_relaxed) < candidate->bands) {
                    job = candidate;
                    job->users.fetch_add(1, std::memory_order_relaxed);
                    break;
                }
            }
        }
        if (job) {
            work(*job);
            job->users.fetch_sub(1, std::memory_order_release);
            continue;
        }
        const auto until = std::chrono::steady_clock::now() + kSpin;
        bool posted = false;
        while (!posted && std::chrono::steady_clock::now() < until) {
            for (int i = 0; i < 64 && !posted; ++i) {
                relax();
                posted = m_epoch.load(std::memory_order_acquire) != seen;
            }
        }
        if (posted)
            continue;
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] { return m_stop || m_epoch.load(std::memory_order_relaxed) != seen; });
    }
}
