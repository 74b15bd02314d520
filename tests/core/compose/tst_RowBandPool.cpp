// Several threads split rows on the pool at once, passes follow each other fast enough that the
// workers never sleep and slowly enough that they do: every row is done exactly once per pass
// and every pass returns.
#include "compose/RowBandPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct Pass {
    std::vector<std::atomic<int>> hits;
    explicit Pass(int rows) : hits(std::size_t(rows)) {}
};

void countRows(void* context, int begin, int end)
{
    auto* pass = static_cast<Pass*>(context);
    for (int y = begin; y < end; ++y)
        pass->hits[std::size_t(y)].fetch_add(1);
}

} // namespace

TEST(RowBandPool, EveryRowOnceFromSeveralThreads)
{
    RowBandPool& pool = RowBandPool::instance();
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                const int rows = 1 + (i * 37 + t * 11) % 700;
                Pass pass(rows);
                pool.run(rows, 1 + i % 40, countRows, &pass);
                for (const auto& hit : pass.hits)
                    wrong += hit.load() != 1;
                // Now and then a pause long enough for the workers to go to sleep.
                if (i % 50 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(RowBandPool, APassMayRunPassesOfItsOwn)
{
    RowBandPool& pool = RowBandPool::instance();
    std::atomic<int> inner{0};
    struct Outer {
        RowBandPool* pool;
        std::atomic<int>* inner;
    } outer{&pool, &inner};
    pool.run(64, 16, [](void* context, int begin, int end) {
        auto* o = static_cast<Outer*>(context);
        for (int y = begin; y < end; ++y) {
            Pass pass(32);
            o->pool->run(32, 8, countRows, &pass);
            for (const auto& hit : pass.hits)
                o->inner->fetch_add(hit.load());
        }
    }, &outer);
    EXPECT_EQ(inner.load(), 64 * 32);
}
