/*
 * Drives calculate() with hand-made zoom events and checks zoom, centre and blur against
 * worked-out points of the curves. An event zooms in over the 660 ms after its start, holds, and
 * zooms out over the 660 ms after its end. An animator carries the view from one call to the next,
 * so the tests of following first step it to the hold at 700 ms and then measure one more step,
 * while a search along the bare curve takes a fresh animator for each time.
 */
#include "compose/ScreenZoomAnimator.h"

#include <gtest/gtest.h>

namespace {

ZoomEvent event(qint64 start, qint64 end, double zooms)
{
    ZoomEvent e;
    e.setStartMs(start);
    e.setEndMs(end);
    e.setZooms(zooms);
    return e;
}

const QPointF kRight(0.9, 0.5);

TEST(ScreenZoomAnimator, NoEventCoveringTheTimeIsNeutral)
{
    ScreenZoomAnimator animator;
    const QList<ZoomEvent> events{event(1000, 5000, 2)};
    // Besides the two far times, these are the last millisecond before the event and the first one
    // after its zoom-out, 5000 + 660.
    for (qint64 t : {0ll, 999ll, 5660ll, 9000ll}) {
        const ZoomAnimationResult r = animator.calculate(t, events, kRight, kRight);
        EXPECT_FLOAT_EQ(r.zoom, 1) << t;
        EXPECT_EQ(r.center, QPointF(0.5, 0.5)) << t;
        EXPECT_FLOAT_EQ(r.blur, 0) << t;
    }
}

TEST(ScreenZoomAnimator, ZoomInCurveTowardsThePointer)
{
    ScreenZoomAnimator animator;
    const QList<ZoomEvent> events{event(1000, 5000, 2)};
    ZoomAnimationResult r = animator.calculate(1000, events, kRight, kRight);
    EXPECT_FLOAT_EQ(r.zoom, 1);
    EXPECT_NEAR(r.center.x(), 0.5, 1e-9);
    EXPECT_NEAR(r.center.y(), 0.5, 1e-9);

    // Half way in, the eased progress is 1 - 0.5^3 = 0.875, so the zoom is 1.875. The pointer at
    // 0.9 lies past the furthest centre that keeps the view inside the picture, 1 - 0.5 / 1.875 =
    // 0.7333. The blur has fallen from its peak to 0.5 * (1 - 0.875) / 0.8 = 0.078125.
    r = animator.calculate(1330, events, kRight, kRight);
    EXPECT_NEAR(r.zoom, 1.875, 1e-6);
    EXPECT_NEAR(r.center.x(), 0.7333, 1e-4);
    EXPECT_NEAR(r.center.y(), 0.5, 1e-9);
    EXPECT_NEAR(r.blur, 0.078125, 1e-6);
    EXPECT_FLOAT_EQ(r.motionBlurAmount, 0);

    r = animator.calculate(1659, events, kRight, kRight);
    EXPECT_NEAR(r.zoom, 2, 1e-4);
    EXPECT_NEAR(r.center.x(), 0.75, 1e-4);

    // The blur peaks where the eased progress is 0.2: p = 1 - 0.8^(1/3).
    const qint64 peak = 1000 + qint64(std::round((1 - std::cbrt(0.8)) * 660));
    // p is about 0.0717, 47 ms into the zoom, which puts the expected peak at 1047.
    float best = 0;
    qint64 bestAt = 0;
    for (qint64 t = 1000; t < 1660; ++t) {
        ScreenZoomAnimator fresh;
        const float blur = fresh.calculate(t, events, kRight, kRight).blur;
        if (blur > best) {
            best = blur;
            bestAt = t;
        }
    }
    EXPECT_NEAR(double(bestAt), double(peak), 1.0);
    EXPECT_NEAR(best, 0.5, 0.01);
}

TEST(ScreenZoomAnimator, ZoomsBelowOneNeverShrink)
{
    ScreenZoomAnimator animator;
    const QList<ZoomEvent> events{event(0, 5000, 0.5)};
    for (qint64 t = 0; t < 6000; t += 250)
        EXPECT_GE(animator.calculate(t, events, kRight, kRight).zoom, 1.f) << t;
}

TEST(ScreenZoomAnimator, FollowStartsOnlyNearTheEdge)
{
    const QList<ZoomEvent> events{event(0, 10000, 2)};
    struct Case {
        double pointerX;
        bool follows;
    };
    // At zoom 2 the view spans 0.25 to 0.75: a pointer at 0.72 is 0.03 from the edge and pulls the
    // centre along, one at 0.6 is 0.15 away and does not.
    for (const Case c : {Case{0.72, true}, Case{0.6, false}}) {
        ScreenZoomAnimator animator;
        // Zoom in on the middle, then hold there.
        animator.calculate(0, events, QPointF(0.5, 0.5), QPointF(0.5, 0.5));
        animator.calculate(700, events, QPointF(0.5, 0.5), QPointF(0.5, 0.5));
        const ZoomAnimationResult r = animator.calculate(716, events, QPointF(c.pointerX, 0.5),
                                                         QPointF(c.pointerX, 0.5));
        EXPECT_FLOAT_EQ(r.zoom, 2);
        if (c.follows) {
            EXPECT_GT(r.center.x(), 0.5) << c.pointerX;
            EXPECT_GT(r.motionBlurAmount, 0) << c.pointerX;
            EXPECT_NEAR(r.motionBlurDir.x(), 1, 1e-9);
        } else {
            EXPECT_EQ(r.center, QPointF(0.5, 0.5)) << c.pointerX;
            EXPECT_FLOAT_EQ(r.motionBlurAmount, 0);
        }
    }
}

TEST(ScreenZoomAnimator, LongFrameGapAdvancesLikeSixteenMilliseconds)
{
    const QList<ZoomEvent> events{event(0, 10000, 2)};
    auto stepAfter = [&](qint64 gap) {
        ScreenZoomAnimator animator;
        animator.calculate(0, events, QPointF(0.5, 0.5), QPointF(0.5, 0.5));
        animator.calculate(700, events, QPointF(0.5, 0.5), QPointF(0.5, 0.5));
        return animator.calculate(700 + gap, events, QPointF(0.72, 0.5), QPointF(0.72, 0.5)).center.x();
    };
    EXPECT_DOUBLE_EQ(stepAfter(500), stepAfter(16));
    // One 16 ms step covers 1 - exp(-0.0621), about 6 %, of the 0.22 to the pointer, so the centre
    // moves to about 0.5133.
    const double expected = 0.5 + (0.72 - 0.5) * (1 - std::exp(-3.0 * 16 * 0.8 / 618));
    EXPECT_NEAR(stepAfter(16), expected, 1e-9);
}

TEST(ScreenZoomAnimator, OpenEventHoldsAndZoomOutReturnsToNeutral)
{
    ScreenZoomAnimator animator;
    // An end of -1 leaves the event open: no zoom-out has begun even a minute in.
    const QList<ZoomEvent> open{event(0, -1, 2)};
    EXPECT_FLOAT_EQ(animator.calculate(60000, open, QPointF(0.5, 0.5), QPointF(0.5, 0.5)).zoom, 2);

    ScreenZoomAnimator out;
    const QList<ZoomEvent> closed{event(0, 2000, 2)};
    out.calculate(1000, closed, QPointF(0.5, 0.5), QPointF(0.5, 0.5));
    // Half way out the zoom has covered exactly half of the way from 2 to 1, where the zoom-in had
    // already covered 0.875 of its own.
    const ZoomAnimationResult mid = out.calculate(2330, closed, QPointF(0.5, 0.5), QPointF(0.5, 0.5));
    EXPECT_NEAR(mid.zoom, 1.5, 1e-6);
    EXPECT_NEAR(mid.blur, 0.5, 1e-6);
    const ZoomAnimationResult end = out.calculate(2660, closed, QPointF(0.5, 0.5), QPointF(0.5, 0.5));
    EXPECT_FLOAT_EQ(end.zoom, 1);
    EXPECT_EQ(end.center, QPointF(0.5, 0.5));
}

TEST(ScreenZoomAnimator, HelpersClampAndValidate)
{
    // At zoom 2 half the view is 0.25 wide, so the centre stays within 0.25 to 0.75 on both axes.
    EXPECT_EQ(ScreenZoomAnimator::calculateClampedCenter(QPointF(0.9, 0.1), 2), QPointF(0.75, 0.25));
    EXPECT_NEAR(ScreenZoomAnimator::calculateBlur(0.5f, 0.5f), 0.5f, 1e-6);
    ZoomAnimationResult bad;
    bad.center = QPointF(std::nan(""), 0.5);
    EXPECT_FALSE(ScreenZoomAnimator::isValidZoomAnimationResult(bad));
    bad.center = QPointF(1.5, 0.5);
    EXPECT_FALSE(ScreenZoomAnimator::isValidZoomAnimationResult(bad));
    EXPECT_TRUE(ScreenZoomAnimator::isValidZoomAnimationResult(ZoomAnimationResult()));
}

} // namespace
