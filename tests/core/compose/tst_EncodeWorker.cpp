// The export's encode worker: tasks run in order on its thread, a full queue holds the
// producer back, and the first failure ends the work with its error.
#include "compose/EncodeWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(EncodeWorker, RunsInOrderAndHoldsTheProducerBack)
{
    EncodeWorker worker(2);
    EXPECT_FALSE(worker.post([](QString&) { return true; })); // not started
    worker.start();
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> mostQueued{0};
    std::atomic<int> posted{0};
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(worker.post([&, i](QString&) {
            running = i;
            // Never more than the running task and the two queued ahead of the producer.
            mostQueued = std::max(mostQueued.load(), posted.load() - i);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            order.push_back(i);
            return true;
        }));
        ++posted;
    }
    EXPECT_TRUE(worker.finish());
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_LE(mostQueued.load(), 3);
    EXPECT_TRUE(worker.error().isEmpty());
}

TEST(EncodeWorker, FirstFailureStopsTheWork)
{
    EncodeWorker worker(4);
    worker.start();
    std::atomic<int> ran{0};
    ASSERT_TRUE(worker.post([&](QString&) { return ++ran > 0; }));
    ASSERT_TRUE(worker.post([&](QString& error) {
        ++ran;
        error = QStringLiteral("disk full");
        return false;
    }));
    // Tasks after the failure are refused once it is known, and never run.
    bool refused = false;
    for (int i = 0; i < 200 && !refused; ++i) {
        refused = !worker.post([&](QString&) { return ++ran > 0; });
        if (!refused)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(refused);
    EXPECT_FALSE(worker.finish());
    EXPECT_EQ(worker.error(), QStringLiteral("disk full"));
    EXPECT_EQ(ran.load(), 2);

    // A fresh start forgets the failure; stop drops what is still queued.
    worker.start();
    EXPECT_TRUE(worker.error().isEmpty());
    std::atomic<bool> release{false};
    std::atomic<int> later{0};
    ASSERT_TRUE(worker.post([&](QString&) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(worker.post([&](QString&) { return ++later > 0; }));
    // The running task ends only after stop has dropped the queue.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        release = true;
    });
    worker.stop();
    releaser.join();
    EXPECT_EQ(later.load(), 0);
    EXPECT_FALSE(worker.post([](QString&) { return true; }));
}
