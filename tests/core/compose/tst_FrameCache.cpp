/*
 * Checks a fixed-size cache of decoded frames that is ordered by pts. The tests fill it with bare
 * AVFrames from makeFrame and then ask for the smallest, largest or n-th frame. Ownership is
 * followed through the reference counts of those AVFrames: a refused frame must not be held, while
 * a cleared one stays in its slot until a new frame takes the slot over.
 */
#include "compose/FrameCache.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

namespace {

// The AVFrame carries no picture data; pts and the pointer's identity are what the tests look at.
DecodeFrame makeFrame(qint64 pts)
{
    DecodeFrame frame;
    frame.frame = DecodeFrame::adopt(av_frame_alloc());
    frame.pts = pts;
    frame.mediaType = 0;
    return frame;
}

} // namespace

TEST(FrameCache, CapacityIsAtLeastTwo)
{
    const std::pair<unsigned, unsigned> cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {5, 5}};
    for (const auto& [asked, expected] : cases) {
        FrameCache cache;
        cache.init(asked);
        EXPECT_EQ(cache.getMaxCacheNums(), expected) << asked;
        for (unsigned i = 0; i < expected; ++i) {
            EXPECT_TRUE(cache.hasFreeSpace());
            cache.addFrameToCache(makeFrame(i));
        }
        EXPECT_FALSE(cache.hasFreeSpace());
    }
}

TEST(FrameCache, FullCacheRefusesAndOrderIsByPts)
{
    FrameCache cache;
    cache.init(3);
    EXPECT_EQ(cache.getSmallestFramePts(), -1);
    for (qint64 pts : {30, 10, 20})
        cache.addFrameToCache(makeFrame(pts));
    // Kept in a variable so that its reference count can be read after the call. Had it been
    // accepted, 5 would now be the smallest pts.
    const DecodeFrame refused = makeFrame(5);
    cache.addFrameToCache(refused);
    EXPECT_EQ(refused.frame.use_count(), 1); // not kept by the cache
    EXPECT_EQ(cache.getSmallestFramePts(), 10);
    EXPECT_EQ(cache.getLargestFramePts(), 30);
    EXPECT_EQ(cache.getFrameByOrder(0).pts, 10);
    EXPECT_EQ(cache.getFrameByOrder(1).pts, 20);
    EXPECT_EQ(cache.getFrameByOrder(2).pts, 30);
    const DecodeFrame none = cache.getFrameByOrder(3);
    EXPECT_EQ(none.pts, -1);
    EXPECT_FLOAT_EQ(none.ptsMs, -1.0f);
    EXPECT_FALSE(none.frame);

    // Same pts replaces without changing the count.
    const DecodeFrame replacement = makeFrame(20);
    cache.addFrameToCache(replacement);
    EXPECT_EQ(cache.getFrameByOrder(1).frame.get(), replacement.frame.get());
    EXPECT_FALSE(cache.hasFreeSpace());

    cache.eraseFrame(99); // not cached: nothing
    EXPECT_FALSE(cache.hasFreeSpace());
    cache.eraseFrame(10);
    EXPECT_TRUE(cache.hasFreeSpace());
    EXPECT_EQ(cache.getSmallestFrame().pts, 20);
}

TEST(FrameCache, ClearedFramesLiveInTheirSlotsUntilReused)
{
    FrameCache cache;
    cache.init(2);
    std::weak_ptr<AVFrame> first;
    {
        // The inner scope drops the test's own reference, so afterwards the cache alone keeps the
        // AVFrame alive and the weak pointer shows when it lets go.
        const DecodeFrame frame = makeFrame(1);
        first = frame.frame;
        cache.addFrameToCache(frame);
    }
    cache.addFrameToCache(makeFrame(2));
    cache.clearAllCache();
    EXPECT_FALSE(cache.hasValidFrame());
    EXPECT_TRUE(cache.hasFreeSpace());
    EXPECT_FALSE(first.expired());
    // Two frames fill both slots, so the old one is replaced whichever slot is used first.
    cache.addFrameToCache(makeFrame(3));
    cache.addFrameToCache(makeFrame(4));
    EXPECT_TRUE(first.expired());
    cache.uninit();
    EXPECT_FALSE(cache.hasValidFrame());
}
