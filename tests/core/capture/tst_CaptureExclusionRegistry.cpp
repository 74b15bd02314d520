/*
 * Checks the process-wide set of window ids kept out of captures, and the observers told when that
 * set changes. Registrations are counted per window, so observers hear only of a window's first
 * addition and last removal. The registry is static and shared by the tests, so each one removes
 * its windows and observers before its captured locals go out of scope.
 */
#include "capture/CaptureExclusionRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Runs first in its process, so observer ids start at 1 here.
TEST(CaptureExclusionRegistry, ObserverIdsAndNotifications)
{
    int calls = 0;
    QSet<quint32> seenInside;
    const quint64 first = CaptureExclusionRegistry::addObserver([&] {
        ++calls;
        seenInside = CaptureExclusionRegistry::snapshot(); // re-entering must not deadlock
    });
    EXPECT_EQ(first, 1u);
    // An empty callback is refused with 0, which is therefore never a real observer id.
    EXPECT_EQ(CaptureExclusionRegistry::addObserver({}), 0u);
    int otherCalls = 0;
    const quint64 second = CaptureExclusionRegistry::addObserver([&] { ++otherCalls; });
    EXPECT_EQ(second, 2u) << "an empty callback must not use up an id";

    const QSet<quint32> before = CaptureExclusionRegistry::snapshot();
    // Window 0 is ignored, and so is removing a window that was not registered; neither notifies.
    CaptureExclusionRegistry::addWindow(0);
    CaptureExclusionRegistry::removeWindow(0);
    CaptureExclusionRegistry::removeWindow(55);
    EXPECT_EQ(calls, 0);

    CaptureExclusionRegistry::addWindow(55);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(otherCalls, 1);
    EXPECT_EQ(seenInside, QSet<quint32>({55}));
    EXPECT_TRUE(before.isEmpty()) << "a snapshot is a copy";

    CaptureExclusionRegistry::removeObserver(second);
    CaptureExclusionRegistry::removeObserver(0);
    CaptureExclusionRegistry::removeWindow(55);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(otherCalls, 1);
    EXPECT_TRUE(seenInside.isEmpty());
    CaptureExclusionRegistry::removeObserver(first);
    // Ids are not reused: 1 and 2 are free again, yet the next one is 3.
    EXPECT_EQ(CaptureExclusionRegistry::addObserver([] {}), 3u);
    CaptureExclusionRegistry::removeObserver(3);
}

TEST(CaptureExclusionRegistry, RegistrationsAreCountedPerWindow)
{
    int calls = 0;
    const quint64 observer = CaptureExclusionRegistry::addObserver([&] { ++calls; });
    CaptureExclusionRegistry::addWindow(77);
    CaptureExclusionRegistry::addWindow(77);
    EXPECT_EQ(calls, 1) << "a second registration changes nothing";
    CaptureExclusionRegistry::removeWindow(77);
    EXPECT_TRUE(CaptureExclusionRegistry::snapshot().contains(77)) << "one registration still holds it";
    EXPECT_EQ(calls, 1);
    CaptureExclusionRegistry::removeWindow(77);
    EXPECT_FALSE(CaptureExclusionRegistry::snapshot().contains(77));
    EXPECT_EQ(calls, 2);
    // One removal too many is ignored, so the count cannot drop below zero.
    CaptureExclusionRegistry::removeWindow(77);
    EXPECT_EQ(calls, 2);
    CaptureExclusionRegistry::removeObserver(observer);
}

TEST(CaptureExclusionRegistry, ManyThreadsAddAndRemove)
{
    std::atomic<int> calls{0};
    const quint64 observer = CaptureExclusionRegistry::addObserver([&] { ++calls; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) {
                // Ids run from 1000 to 1015. The offset t makes threads meet on the same ids:
                // thread 7 starts at 1007, which thread 0 reaches at i = 7.
                const quint32 id = quint32(1000 + (i + t) % 16);
                CaptureExclusionRegistry::addWindow(id);
                CaptureExclusionRegistry::removeWindow(id);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(CaptureExclusionRegistry::snapshot().isEmpty());
    // Each window starts and ends unregistered, so its notifying changes come in pairs, however
    // the threads interleave.
    EXPECT_EQ(calls % 2, 0) << "every addition that notified has its removal that notified";
    CaptureExclusionRegistry::removeObserver(observer);
}
