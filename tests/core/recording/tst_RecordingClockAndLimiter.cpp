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
// Frames captured at captureFps for ten seconds, each late by up to jitterMs (a fixed
// pseudo-random sequence), placed by a limiter of limitFps: how many a second pass, how far
// two placed frames lie from a whole number of intervals apart, and how far the placed
// frames of the last second lie from their capture times on average.
struct Placement
{
    double perSecond = 0;
    double largestSpacingErrorMs = 0;
    double lastSecondOffsetMs = 0;
};

Placement placeFrames(int captureFps, int jitterMs, int limitFps, int firstLateMs = 0)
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
        const qint64 late = frame == 0 ? firstLateMs : jitterMs ? qint64((seed >> 16) % quint32(jitterMs + 1)) : 0;
        const qint64 taken = qint64(frame) * 1000 / captureFps + late;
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

TEST(FrameRateLimiter, PlacesFramesOnTheGridOfTheFrameRate)
{
    struct Interval { int fps; int ms; };
    for (const Interval c : {Interval{30, 33}, Interval{60, 16}, Interval{1, 1000}, Interval{1000, 1},
                             Interval{2000, 1}, Interval{0, 1000}})
        EXPECT_EQ(FrameRateLimiter::intervalMs(c.fps), c.ms) << c.fps << " fps";

    // (Slots lie on whole milliseconds: times within 1 ms.)
    FrameRateLimiter limiter(30);
    auto near = [](std::optional<qint64> placed, qint64 expected) { return placed && std::abs(*placed - expected) <= 1; };
    EXPECT_EQ(limiter.place(1000), 1000) << "the first frame sets the grid";
    EXPECT_EQ(limiter.place(1012), std::nullopt) << "nearest slot is the first one's";
    EXPECT_TRUE(near(limiter.place(1038), 1033)) << "late by a few ms: its slot";
    EXPECT_TRUE(near(limiter.place(1060), 1067)) << "early by a few ms: its slot";
    EXPECT_EQ(limiter.place(1070), std::nullopt) << "that slot is taken";
    EXPECT_TRUE(near(limiter.place(1120), 1100)) << "late by 20 ms: the free slot after the last one";
    EXPECT_TRUE(near(limiter.place(1130), 1133));
    EXPECT_TRUE(near(limiter.place(1200), 1200)) << "late by a whole slot: that one stays empty";
    EXPECT_EQ(limiter.place(1201), std::nullopt) << "not later than the last one placed";
    limiter.restartPhase();
    EXPECT_EQ(limiter.place(1150), std::nullopt) << "a new phase never goes back in time";
    EXPECT_EQ(limiter.place(5012), 5012) << "after a pause the next frame sets the grid";
    EXPECT_TRUE(near(limiter.place(5045), 5045));

    struct Case { int captureFps; int jitterMs; int limitFps; int firstLateMs; double low; double high; };
    const Case cases[] = {
        {30, 0, 30, 0, 30, 30},     {30, 5, 30, 0, 29.5, 30},   {30, 14, 30, 0, 29.5, 30},
        {30, 22, 30, 0, 29.5, 30},  {30, 2, 30, 15, 29.5, 30},  {30, 2, 30, -15, 29.5, 30.1},
        {60, 0, 30, 0, 29.5, 30.1}, {60, 3, 30, 0, 29.5, 30.1}, {120, 3, 30, 0, 29.5, 30.1},
        {25, 3, 30, 0, 25, 25},     {240, 2, 60, 0, 59, 60.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.captureFps << " fps late by up to " << c.jitterMs << " ms into "
                                        << c.limitFps << ", the first late by " << c.firstLateMs);
        const Placement placement = placeFrames(c.captureFps, c.jitterMs, c.limitFps, c.firstLateMs);
        EXPECT_GE(placement.perSecond, c.low);
        EXPECT_LE(placement.perSecond, c.high);
        EXPECT_LE(placement.largestSpacingErrorMs, 1.5) << "evenly spaced";
        if (c.captureFps == c.limitFps) // the first frame's phase: off by what it was late
            EXPECT_LE(std::abs(placement.lastSecondOffsetMs - c.firstLateMs + c.jitterMs / 2.0), 2.5);
    }
}

TEST(RecordSessionRules, QualityGivesTheEncodersQualityFigure)
{
    const int qualities[] = {0, 1, 2, 3, 4, -1};
    const int figures[] = {10, 18, 23, 28, 18, 18};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(RecordSession::qpForQuality(qualities[i]), figures[i]) << "quality " << qualities[i];
}
