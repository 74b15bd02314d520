/*
 * Checks the conversions between three time lines: the timeline, where removed parts take no time;
 * play time, where they still run at normal speed; and source time, the position in the recording.
 * The tests build slices, let getPlaybackClips turn them into clips with the gaps filled in, and
 * query a PlaybackTimeline made from those. Expected values are worked out by hand, with attention
 * to slice edges, speeds other than 1 and empty edits.
 */
#include "editing/PlaybackTimeline.h"
#include "project/VideoClip.h"
#include "CapturedMessages.h"
#include "EditSlices.h"

#include <gtest/gtest.h>

namespace {

using EditSlices::slice;

// The times are start and end pairs in the order timeline, play, source. They are passed on by
// position, so they have to match the field order of PlaybackClip.
PlaybackClip record(bool gap, double speed, qint64 tl0, qint64 tl1, qint64 p0, qint64 p1, qint64 s0, qint64 s1)
{
    return PlaybackClip{gap, speed, tl0, tl1, p0, p1, s0, s1};
}

// The edit {0–10000 at 1}, {15000–25000 at 2}.
PlaybackTimeline twoSlices()
{
    // The second slice takes 10000 / 2 = 5000 ms, so it covers 10000–15000 on the timeline and,
    // after the 5000 ms gap, 15000–20000 in play time.
    return PlaybackTimeline(PlaybackTimeline::getPlaybackClips({slice(0, 10000), slice(15000, 25000, 2.0)}));
}

TEST(PlaybackTimeline, SlicesAndGapsOnThreeTimeLines)
{
    const PlaybackTimeline timeline = twoSlices();
    const QList<PlaybackClip> expected{
        record(false, 1.0, 0, 10000, 0, 10000, 0, 10000),
        record(true, 1.0, 10000, 10000, 10000, 15000, 10000, 15000),
        record(false, 2.0, 10000, 15000, 15000, 20000, 15000, 25000),
    };
    EXPECT_EQ(timeline.clips(), expected);
    EXPECT_EQ(timeline.endPlayMs(), 20000);

    // 12000 lies 2000 ms into the second slice: the source is 15000 + 2000 * 2 = 19000 and the
    // play time 15000 + 2000 = 17000.
    const PlaybackTimeline::Position at12000 = timeline.fromTimeline(12000);
    EXPECT_EQ(at12000.sourceMs, 19000);
    EXPECT_EQ(at12000.playMs, 17000);
    EXPECT_EQ(timeline.playToTimeline(17000), 12000);
    EXPECT_EQ(timeline.playToSource(17000), 19000);
    EXPECT_EQ(timeline.speedAtPlay(17000), 2.0);
    EXPECT_EQ(timeline.speedAtPlay(12000), 1.0) << "a gap plays at normal speed";
    EXPECT_EQ(timeline.playToSource(12000), 12000);
}

TEST(PlaybackTimeline, ConversionsAtTheEdges)
{
    const PlaybackTimeline timeline = twoSlices();
    struct Case {
        qint64 timeline;
        qint64 source;
        qint64 play;
    };
    // Outside every slice (before 0, at the end) both are 0.
    for (const Case& c : {Case{0, 0, 0}, Case{9999, 9999, 9999}, Case{10000, 15000, 15000},
                          Case{14999, 24998, 19999}, Case{15000, 0, 0}, Case{-5, 0, 0}}) {
        // A slice includes its start but not its end: 10000 already belongs to the second slice.
        // At 14999, 4999 ms into it, the source is 15000 + 9998 = 24998.
        const PlaybackTimeline::Position p = timeline.fromTimeline(c.timeline);
        EXPECT_EQ(p.sourceMs, c.source) << c.timeline;
        EXPECT_EQ(p.playMs, c.play) << c.timeline;
    }
    struct SourceCase {
        qint64 source;
        qint64 timeline;
    };
    // A source time inside the cut, such as 12000, goes to the start of the next slice, 10000.
    // From the end of the last slice on there is nothing to go to, hence -1.
    for (const SourceCase& c : {SourceCase{5000, 5000}, SourceCase{12000, 10000}, SourceCase{19000, 12000},
                                SourceCase{25000, -1}, SourceCase{30000, -1}})
        EXPECT_EQ(timeline.sourceToTimeline(c.source), c.timeline) << c.source;
}

TEST(PlaybackTimeline, LeadingGapAndEmptyEdit)
{
    const PlaybackTimeline late(PlaybackTimeline::getPlaybackClips({slice(3000, 8000)}));
    ASSERT_EQ(late.clips().size(), 2);
    EXPECT_EQ(late.clips()[0], record(true, 1.0, 0, 0, 0, 3000, 0, 3000));
    EXPECT_EQ(late.fromTimeline(0).playMs, 3000) << "timeline 0 places the clock after the leading gap";
    EXPECT_EQ(late.fromTimeline(0).sourceMs, 3000);

    // Capturing starts before the empty timeline is built, because building it logs one warning
    // and the lookup by source time logs another.
    CapturedMessages messages;
    const PlaybackTimeline empty(PlaybackTimeline::getPlaybackClips({}));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("[Preview] 播放片段为空")), 1);
    EXPECT_EQ(empty.sourceToTimeline(100), -1);
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("convertDecodeMsToRealMs, playbackClips is empty")), 1);
    EXPECT_EQ(empty.fromTimeline(100).sourceMs, 0);
}

// Captions keep recording times, the play head and seeks timeline times: both ways through a
// cut before the time, a faster slice and removed parts.
TEST(PlaybackTimeline, TimelineAndSourceBothWays)
{
    // A leading cut 0–1000, {1000–5000 at 1}, a cut 5000–8000, {8000–12000 at 2}, a removed tail.
    const PlaybackTimeline timeline(
        PlaybackTimeline::getPlaybackClips({slice(1000, 5000), slice(8000, 12000, 2.0)}));
    struct Case {
        const char* what;
        qint64 timeline;
        qint64 source;
    };
    // The slices cover 0–4000 and 4000–6000 on the timeline, so 5000 gives 8000 + 1000 * 2 =
    // 10000. Unlike fromTimeline, this conversion accepts the very end: 6000 gives 12000, and only
    // 6001 gives -1.
    for (const Case& c : {Case{"start of the edit", 0, 1000}, Case{"first slice", 2500, 3500},
                          Case{"slice after a cut", 4000, 8000}, Case{"2x slice after a cut", 5000, 10000},
                          Case{"end of the edit", 6000, 12000}, Case{"past the end", 6001, -1},
                          Case{"before the start", -1, -1}})
        EXPECT_EQ(timeline.timelineToSource(c.timeline), c.source) << c.what;
    // Times in a removed part are not reversible: 200 becomes 0 and 6000 becomes 4000, the start
    // of the next slice. Inside a slice the way back is exact: 10000 gives 4000 + 2000 / 2 = 5000.
    for (const Case& c : {Case{"leading cut: first kept time", 0, 200}, Case{"first slice", 2500, 3500},
                          Case{"removed part: next kept time", 4000, 6000}, Case{"2x slice after a cut", 5000, 10000},
                          Case{"removed tail: no kept time after it", -1, 12500}})
        EXPECT_EQ(timeline.sourceToTimeline(c.source), c.timeline) << c.what;
    EXPECT_EQ(PlaybackTimeline().timelineToSource(0), -1);
}

TEST(PlaybackTimeline, OddSpeedsTruncatePerSlice)
{
    const PlaybackTimeline timeline(
        PlaybackTimeline::getPlaybackClips({slice(0, 1000, 3.0), slice(1000, 2000, 3.0)}));
    ASSERT_EQ(timeline.clips().size(), 2) << "touching slices have no gap";
    // 1000 / 3 is cut to 333 for each slice, and the second one starts where the first ends, so it
    // ends at 333 + 333 = 666.
    EXPECT_EQ(timeline.clips()[0].timelineEndMs, 333);
    EXPECT_EQ(timeline.clips()[1].timelineEndMs, 666);
}

} // namespace
