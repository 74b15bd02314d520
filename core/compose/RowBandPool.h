#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Worker threads for splitting a picture's rows into bands. A frame of the CPU compositor runs
// ten or so such passes one after another, each a millisecond or less; waking a pool for every
// one cost about as much as the work (on a virtual machine especially). The workers here keep
// looking for work for a short while after a pass before they sleep, find it without taking a
// lock, and the caller works on its own pass too, so a pass never waits for a thread that is
// busy elsewhere.
class RowBandPool
{
public:
    using BandFunction = void (*)(void* context, int begin, int end);

    static RowBandPool& instance();
    ~RowBandPool();

    int threadCount() const { return int(m_threads.size()) + 1; }
    // Calls band(context, begin, end) for bands of [0, rows), on the workers and the calling
    // thread; returns when every band is done. Safe from several threads at once.
    void run(int rows, int bands, BandFunction band, void* context);

private:
    struct Job {
        BandFunction band;
        void* context;
        int rows, step, bands;
        std::atomic<int> next{0};
        std::atomic<int> done{0};
    };
    // Passes open at once; a caller that finds every slot taken does its pass alone.
    static constexpr int kSlots = 8;

    explicit RowBandPool(int workers);
    static void work(Job& job);
    void workerLoop();

    std::atomic<Job*> m_slots[kSlots] = {};
    // Workers inside a slot's job: its caller returns only when none is.
    std::atomic<int> m_slotUsers[kSlots] = {};
    std::atomic<unsigned> m_epoch{0}; // counts passes posted
    std::atomic<int> m_sleepers{0};
    std::mutex m_mutex; // only for sleeping
    std::condition_variable m_wake;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};
