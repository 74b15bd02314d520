#include "recording/FrameRateLimiter.h"
#include "recording/RecordSession.h"
#include "recording/RecordingClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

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
// Frames captured at captureFps for ten seconds, the first at phaseMs on the recording clock,
// each late by up to jitterMs (a fixed pseudo-random sequence), placed by a limiter of
// limitFps: how many a second pass, how far two placed frames lie from a whole number of
// intervals apart, and how far the placed frames of the last second lie from their capture
// times on average.
struct Placement
{
    double perSecond = 0;
    double largestSpacingErrorMs = 0;
    double lastSecondOffsetMs = 0;
};

Placement placeFrames(int captureFps, int jitterMs, int limitFps, double phaseMs)
{
    FrameRateLimiter limiter(limitFps);
    const double interval = 1000.0 / limitFps;
    quint32 seed = 12345;
    Placement result;
    int passed = 0;
    int lastSecond = 0;
    std::optional<qint64> last;
    for (int frame = 0; frame < captureFps * 10; ++frame) {
        seed = seed * 1103515245u + 12345u;
        const qint64 late = jitterMs ? qint64((seed >> 16) % quint32(jitterMs + 1)) : 0;
        const qint64 taken = qint64(std::llround(phaseMs + frame * 1000.0 / captureFps)) + late;
        const std::optional<qint64> placed = limiter.place(taken);
        if (!placed)
            continue;
        ++passed;
        if (last) {
            const double steps = double(*placed - *last) / interval;
            result.largestSpacingErrorMs =
                std::max(result.largestSpacingErrorMs, std::abs(steps - std::round(steps)) * interval);
        }
        if (frame >= captureFps * 9) {
            result.lastSecondOffsetMs += double(*placed - taken);
            ++lastSecond;
        }
        last = placed;
    }
    result.perSecond = passed / 10.0;
    result.lastSecondOffsetMs /= std::max(1, lastSecond);
    return result;
}
} // namespace

TEST(FrameRateLimiter, KeepsOneFrameASlotOfTheClocksGridEvenlySpacedWhereTheyWereTaken)
{
    struct Interval { int fps; int ms; };
    for (const Interval c : {Interval{30, 33}, Interval{60, 16}, Interval{1, 1000}, Interval{1000, 1},
                             Interval{2000, 1}, Interval{0, 1000}})
        EXPECT_EQ(FrameRateLimiter::intervalMs(c.fps), c.ms) << c.fps << " fps";

    // Slots at 0, 33.3, 66.7, 100 … ms of the recording clock; a frame goes to its slot plus
    // the frames' lateness so far, about 2 ms here.
    FrameRateLimiter limiter(30);
    auto near = [](std::optional<qint64> placed, qint64 expected) { return placed && std::abs(*placed - expected) <= 1; };
    EXPECT_EQ(limiter.place(-5), std::nullopt) << "taken before the start";
    EXPECT_EQ(limiter.place(2), 2) << "the first frame, where it was taken";
    EXPECT_EQ(limiter.place(12), std::nullopt) << "nearest slot is the first one's";
    EXPECT_TRUE(near(limiter.place(38), 35)) << "late by a few ms: its slot";
    EXPECT_TRUE(near(limiter.place(62), 69)) << "early by a few ms: its slot";
    EXPECT_EQ(limiter.place(70), std::nullopt) << "that slot is taken";
    EXPECT_TRUE(near(limiter.place(120), 102)) << "late by 20 ms: the free slot after the last one";
    EXPECT_TRUE(near(limiter.place(130), 135));
    EXPECT_TRUE(near(limiter.place(200), 202)) << "late by a whole slot: that one stays empty";
    EXPECT_EQ(limiter.place(200), std::nullopt) << "not later than the last one taken";
    EXPECT_TRUE(near(limiter.place(5045), 5036)) << "after a pause the grid goes on";

    struct Case { int captureFps; int jitterMs; int limitFps; double phaseMs; double low; double high; };
    const Case cases[] = {
        // Screen captures phased to the recording's grid, late by their wake-ups.
        {30, 0, 30, 0, 30, 30},     {30, 5, 30, 0, 29.9, 30},   {30, 14, 30, 0, 29.5, 30},
        {30, 22, 30, 0, 29.5, 30},  {30, 2, 30, 6, 29.5, 30},
        // Captures on a phase of their own (cameras), on any side of the slots' borders.
        {30, 2, 30, 15, 29.5, 30},  {30, 2, 30, 17, 29.5, 30},  {30, 2, 30, 25, 29.5, 30},
        {60, 0, 30, 0, 29.5, 30.1}, {60, 3, 30, 7, 29.5, 30.1}, {120, 3, 30, 0, 29.5, 30.1},
        {25, 3, 30, 5, 25, 25},     {240, 2, 60, 0, 59, 60.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.captureFps << " fps from " << c.phaseMs << " ms, late by up to "
                                        << c.jitterMs << " ms, into " << c.limitFps);
        const Placement placement = placeFrames(c.captureFps, c.jitterMs, c.limitFps, c.phaseMs);
        EXPECT_GE(placement.perSecond, c.low);
        EXPECT_LE(placement.perSecond, c.high);
        EXPECT_LE(placement.largestSpacingErrorMs, 1.5) << "evenly spaced";
        if (c.captureFps == c.limitFps) // of faster captures, the frames chosen lie off their slots
            EXPECT_LE(std::abs(placement.lastSecondOffsetMs), 1.5) << "on average where they were taken";
    }
}

TEST(RecordingClock, OriginIsWhereTheClockReadZero)
{
    qint64 now = 50000;
    RecordingClock clock([&now] { return now; });
    clock.start();
    EXPECT_EQ(clock.originReading(), 50000);
    now += 400;
    clock.pause();
    now += 1000;
    clock.resume();
    EXPECT_EQ(clock.originReading(), 51000) << "a pause moves the grid by its length";
    EXPECT_EQ(now - clock.originReading(), clock.elapsedMs());
}

TEST(RecordSessionRules, QualityGivesTheEncodersQualityFigure)
{
    const int qualities[] = {0, 1, 2, 3, 4, -1};
    const int figures[] = {10, 18, 23, 28, 18, 18};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(RecordSession::qpForQuality(qualities[i]), figures[i]) << "quality " << qualities[i];
}
