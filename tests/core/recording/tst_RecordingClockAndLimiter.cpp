#include "recording/FrameRateLimiter.h"
#include "recording/RecordSession.h"
#include "recording/RecordingClock.h"

#include <gtest/gtest.h>

TEST(RecordingClock, LeavesPausesOutAndStandsStillWhilePaused)
{
    qint64 now = 50000; // any monotonic reading
    RecordingClock clock([&now] { return now; });
    EXPECT_EQ(clock.elapsedMs(), 0);
    now += 700;
    EXPECT_EQ(clock.elapsedMs(), 0) << "not started";

    clock.start();
    now += 10000;
    EXPECT_EQ(clock.elapsedMs(), 10000);
    clock.pause();
    now += 5000;
    EXPECT_EQ(clock.elapsedMs(), 10000) << "paused";
    clock.pause(); // a second pause changes nothing
    clock.resume();
    EXPECT_EQ(clock.elapsedMs(), 10000) << "goes on from the pause";
    now += 250;
    EXPECT_EQ(clock.elapsedMs(), 10250);
    clock.resume(); // not paused: nothing
    clock.pause();
    now += 1000;
    clock.resume();
    now += 50;
    EXPECT_EQ(clock.elapsedMs(), 10300) << "two pauses left out";

    clock.reset();
    EXPECT_EQ(clock.elapsedMs(), 0);
    clock.start();
    now += 20;
    EXPECT_EQ(clock.elapsedMs(), 20) << "a new start forgets the old pauses";
}

namespace {
// Frames captured at captureFps for ten seconds, each late by up to jitterMs (a fixed
// pseudo-random sequence); how many per second pass a limiter of limitFps.
double passedPerSecond(int captureFps, int jitterMs, int limitFps)
{
    FrameRateLimiter limiter(limitFps);
    quint32 seed = 12345;
    int passed = 0;
    for (int frame = 0; frame < captureFps * 10; ++frame) {
        seed = seed * 1103515245u + 12345u;
        const qint64 late = jitterMs ? qint64((seed >> 16) % quint32(jitterMs + 1)) : 0;
        passed += limiter.admit(qint64(frame) * 1000 / captureFps + late) ? 1 : 0;
    }
    return passed / 10.0;
}
} // namespace

TEST(FrameRateLimiter, PassesTheFrameRateDespiteJitterAndNeverMore)
{
    struct Interval { int fps; int ms; };
    for (const Interval c : {Interval{30, 33}, Interval{60, 16}, Interval{1, 1000}, Interval{1000, 1},
                             Interval{2000, 1}, Interval{0, 1000}})
        EXPECT_EQ(FrameRateLimiter::intervalMs(c.fps), c.ms) << c.fps << " fps";

    FrameRateLimiter limiter(30);
    EXPECT_TRUE(limiter.admit(1000)) << "the first frame always passes";
    EXPECT_FALSE(limiter.admit(1020)) << "20 ms after the last one handed over";
    EXPECT_TRUE(limiter.admit(1033));
    EXPECT_FALSE(limiter.admit(1050));
    EXPECT_TRUE(limiter.admit(1060)) << "a few ms early for its slot";
    EXPECT_FALSE(limiter.admit(1080)) << "an early frame does not move the next slot forward";
    EXPECT_TRUE(limiter.admit(1093));
    EXPECT_TRUE(limiter.admit(5000)) << "after a gap";
    EXPECT_FALSE(limiter.admit(5010)) << "a gap builds up no credit";

    // At most one frame per whole-millisecond interval (30.3 a second at 30 fps), plus the first.
    struct Case { int captureFps; int jitterMs; int limitFps; double low; double high; };
    const Case cases[] = {
        {30, 0, 30, 30, 30},  {30, 5, 30, 29.5, 30}, {60, 0, 30, 29.5, 30.4}, {60, 3, 30, 29.5, 30.4},
        {120, 3, 30, 29.5, 30.4}, {25, 3, 30, 25, 25}, {240, 2, 60, 59, 62.6},
    };
    for (const Case& c : cases) {
        const double rate = passedPerSecond(c.captureFps, c.jitterMs, c.limitFps);
        EXPECT_GE(rate, c.low) << c.captureFps << " fps late by up to " << c.jitterMs << " ms into " << c.limitFps;
        EXPECT_LE(rate, c.high) << c.captureFps << " fps late by up to " << c.jitterMs << " ms into " << c.limitFps;
    }
}

TEST(RecordSessionRules, QualityGivesTheEncodersQualityFigure)
{
    const int qualities[] = {0, 1, 2, 3, 4, -1};
    const int figures[] = {10, 18, 23, 28, 18, 18};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(RecordSession::qpForQuality(qualities[i]), figures[i]) << "quality " << qualities[i];
}
