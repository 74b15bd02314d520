#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Worker threads for splitting a picture's rows into bands. A frame of the CPU compositor runs
// ten or so such passes one after another, each a millisecond or less; waking a pool for every
// one cost about as much as the work (on a virtual machine especially). The workers here keep
// looking for work for a short while after a pass before they sleep, and the caller works on
// its own pass too, so a pass never waits for a thread that is busy elsewhere.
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
        std::atomic<int> users{0};
    };

    explicit RowBandPool(int workers);
    static void work(Job& job);
    void workerLoop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Job*> m_jobs; // with bands left to start
    std::atomic<unsigned> m_epoch{0}; // counts jobs posted
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};
