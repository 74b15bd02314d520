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

// How long an idle worker keeps looking before it sleeps: about the gap between two passes of
// one frame. Every idle worker looks at once, so a longer look costs more processor time than
// the wake-ups it saves: at 300 us the looking was half the CPU compositor's processor time.
constexpr auto kSpin = std::chrono::microseconds(10);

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
    m_stop = true;
    m_epoch.fetch_add(1);
    {
        std::lock_guard lock(m_mutex);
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
    if (rows <= 0)
        return;
    bands = std::clamp(bands, 1, rows);
    Job job;
    job.band = band;
    job.context = context;
    job.rows = rows;
    job.step = (rows + bands - 1) / bands;
    job.bands = (rows + job.step - 1) / job.step;
    int slot = -1;
    if (job.bands > 1) {
        for (int i = 0; i < kSlots && slot < 0 && !m_threads.empty(); ++i) {
            Job* empty = nullptr;
            if (m_slots[i].compare_exchange_strong(empty, &job))
                slot = i;
        }
    }
    if (slot < 0) {
        work(job);
        return;
    }
    m_epoch.fetch_add(1);
    if (m_sleepers.load() > 0) {
        // Taking the lock orders this wake after a worker's check of the epoch.
        { std::lock_guard lock(m_mutex); }
        m_wake.notify_all();
    }
    work(job);
    for (int spins = 0; job.done.load(std::memory_order_acquire) < job.bands; ++spins) {
        if (spins < 4096)
            relax();
        else
            std::this_thread::yield();
    }
    m_slots[slot].store(nullptr);
    // A worker may still be about to find no band left; the job lives on this stack.
    while (m_slotUsers[slot].load() > 0)
        relax();
}

void RowBandPool::workerLoop()
{
    while (!m_stop.load()) {
        // Read before looking for work, so that a pass posted after the look is not slept
        // through.
        const unsigned seen = m_epoch.load();
        bool found = false;
        for (int i = 0; i < kSlots; ++i) {
            if (!m_slots[i].load(std::memory_order_relaxed))
                continue;
            // Announce first, then look again: the caller either sees this worker or this
            // worker sees the slot emptied.
            m_slotUsers[i].fetch_add(1);
            if (Job* job = m_slots[i].load()) {
                if (job->next.load(std::memory_order_relaxed) < job->bands) {
                    work(*job);
                    found = true;
                }
            }
            m_slotUsers[i].fetch_sub(1);
        }
        if (found)
            continue;
        const auto until = std::chrono::steady_clock::now() + kSpin;
        bool posted = false;
        while (!posted && std::chrono::steady_clock::now() < until) {
            for (int i = 0; i < 64 && !posted; ++i) {
                relax();
                posted = m_epoch.load(std::memory_order_relaxed) != seen;
            }
        }
        if (posted)
            continue;
        std::unique_lock lock(m_mutex);
        m_sleepers.fetch_add(1);
        m_wake.wait(lock, [&] { return m_stop.load() || m_epoch.load() != seen; });
        m_sleepers.fetch_sub(1);
    }
}
