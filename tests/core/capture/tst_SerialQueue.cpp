/*
 * Exercises a queue that runs its tasks one after another on a thread of its own, and a result
 * object that hands a value from such a task to a waiter. The tests cover the order of tasks, the
 * wait in sync, the refusal of work after shutdown, and waits that end before the value is there.
 */
#include "capture/AsyncResult.h"
#include "capture/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(SerialQueue, RunsTasksInOrderOnOneThread)
{
    // Neither this nor worker has a lock: the queue's thread alone writes them, and the test reads
    // them after the queue's destructor has finished.
    std::vector<int> order;
    std::thread::id worker;
    std::atomic<bool> oneThread{true};
    {
        SerialQueue queue(QStringLiteral("com.korvanta.test.order"));
        for (int i = 0; i < 1000; ++i) {
            queue.async([&, i] {
                if (i == 0)
                    worker = std::this_thread::get_id();
                else if (worker != std::this_thread::get_id())
                    oneThread = false;
                order.push_back(i);
            });
        }
    } // the destructor runs what is queued
    ASSERT_EQ(order.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(order[std::size_t(i)], i);
    EXPECT_TRUE(oneThread);
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(SerialQueue, SyncWaitsAndRunsInlineFromItsOwnThread)
{
    SerialQueue queue(QStringLiteral("com.korvanta.test.sync"));
    int value = 0;
    EXPECT_TRUE(queue.sync([&] { value = 1; }));
    EXPECT_EQ(value, 1);
    bool inner = false;
    // A nested sync would deadlock if it queued behind itself.
    EXPECT_TRUE(queue.sync([&] { queue.sync([&] { inner = queue.isCurrent(); }); }));
    EXPECT_TRUE(inner);
    EXPECT_FALSE(queue.isCurrent());
    // From here on both calls return false, so a caller can tell that its task will not run.
    queue.shutdown();
    EXPECT_FALSE(queue.async([] {}));
    EXPECT_FALSE(queue.sync([] {}));
}

TEST(AsyncResult, TimedWaitAndLateCompletion)
{
    SerialQueue queue(QStringLiteral("com.korvanta.test.wait"));
    AsyncResult<int> result;
    // The copy in the task shares its state with result, which is how a value set there reaches
    // the waiter here.
    queue.async([result]() mutable {
        std::this_thread::sleep_for(200ms);
        result.set(7);
    });
    // Gives up after 20 ms while the task sleeps for 200 ms, so the result is empty.
    EXPECT_FALSE(result.waitFor(20).has_value());
    // The worker completes after the waiter gave up: harmless, and visible to a later wait.
    EXPECT_EQ(result.waitFor(5000).value_or(-1), 7);
    result.set(8);
    EXPECT_EQ(result.value().value_or(-1), 7) << "the first value wins";

    // A waiter that is gone entirely: its state outlives it.
    {
        AsyncResult<bool> abandoned;
        queue.async([abandoned]() mutable {
            std::this_thread::sleep_for(50ms);
            abandoned.set(true);
        });
        EXPECT_FALSE(abandoned.waitFor(1).has_value());
    }
    queue.shutdown();
}
