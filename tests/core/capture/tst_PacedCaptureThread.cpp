// The steady schedule that captures run on, and its alignment to a recording's frame grid.
#include "capture/PacedCaptureThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
}

TEST(PacedCaptureThread, CallsFallOnTheGridOfTheOriginItIsGiven)
{
    PacedCaptureThread thread(QStringLiteral("test.paced"));
    std::mutex mutex;
    std::vector<Clock::time_point> calls;
    thread.start(50, [&] {
        std::lock_guard lock(mutex);
        calls.push_back(Clock::now());
        return true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // An origin 7 ms off the running schedule's phase, and in the past.
    const auto origin = Clock::now() - std::chrono::milliseconds(1007);
    std::size_t before = 0;
    {
        std::lock_guard lock(mutex);
        before = calls.size();
    }
    thread.alignTo(origin);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    thread.stop();

    std::lock_guard lock(mutex);
    ASSERT_GT(calls.size(), before + 20);
    const double period = 20.0;
    std::vector<double> afterSlot;
    for (std::size_t i = before + 1; i < calls.size(); ++i) {
        const double since = std::chrono::duration<double, std::milli>(calls[i] - origin).count();
        afterSlot.push_back(since - std::floor(since / period) * period);
    }
    std::sort(afterSlot.begin(), afterSlot.end());
    // A call never comes before its time; on a busy machine some come late, most by little.
    EXPECT_LT(afterSlot[afterSlot.size() / 2], period / 4);
}
