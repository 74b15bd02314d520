// Sound of several sources mixed on one clock, each block placed by its stamp.
#include "capture/AudioBlockPlacement.h"
#include "capture/AudioClockMixer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One frame a millisecond, one channel, a 10 ms deadline: frames read as milliseconds.
constexpr int kRate = 1000;
constexpr int kDeadlineMs = 10;

std::vector<float> floats(const AudioClockMixer::Block& block)
{
    std::vector<float> values(std::size_t(block.samples.size()) / sizeof(float));
    std::memcpy(values.data(), block.samples.constData(), values.size() * sizeof(float));
    return values;
}

// The samples live only for this call, so the mixer has to take what it needs before push returns.
// One constant value per block lets the mixed sums show which sources sounded in a frame.
void push(AudioClockMixer& mixer, std::uint32_t key, float value, int frames, qint64 start)
{
    const std::vector<float> samples(std::size_t(frames), value);
    mixer.push(key, samples.data(), frames, start);
}

// Consecutive runs of equal samples as (value, length).
std::vector<std::pair<float, int>> runs(const std::vector<float>& samples)
{
    std::vector<std::pair<float, int>> out;
    for (const float value : samples) {
        // Exact comparison is fine here, because values such as 0.25, 0.5 and 0.75 and their sums
        // have exact float forms.
        if (out.empty() || out.back().first != value)
            out.emplace_back(value, 0);
        ++out.back().second;
    }
    return out;
}

} // namespace

TEST(AudioClockMixer, SourcesKeepTheirPlacesAndTheMixWaitsForAllOfThem)
{
    AudioClockMixer mixer(kRate, 1, kDeadlineMs);
    mixer.addSource(1);
    mixer.addSource(2);
    push(mixer, 1, 0.25f, 10, 100);
    EXPECT_TRUE(mixer.take(50).isEmpty()) << "source 2 has delivered nothing, and the deadline is far";
    push(mixer, 2, 0.5f, 10, 105);
    // Source 1 covers 100 to 110 and source 2 covers 105 to 115, so the mix stops at 110, the last
    // point both have reached. Source 2's remaining 5 frames stay queued for the next take.
    AudioClockMixer::Block block = mixer.take(50);
    EXPECT_EQ(block.startFrame, 100) << "the mix starts with the earliest sound";
    EXPECT_EQ(runs(floats(block)), (std::vector<std::pair<float, int>>{{0.25f, 5}, {0.75f, 5}}));
    EXPECT_TRUE(mixer.take(119).isEmpty()) << "source 1 has not covered 110 … 115, before the deadline";

    // Past the deadline source 1 counts as silence there, and its late sound is dropped.
    block = mixer.take(125);
    // At 125 the deadline lies at 125 - 10 = 115, so frames 110 to 115 go out with source 2 alone.
    EXPECT_EQ(block.startFrame, 110);
    EXPECT_EQ(runs(floats(block)), (std::vector<std::pair<float, int>>{{0.5f, 5}}));
    // This block spans 112 to 118, and its first 3 frames lie before 115, which is already mixed,
    // so 3 frames remain to add to source 2. It has to be placed at its stamp: following on from
    // 110, where source 1 stopped, it would end at 116 and leave only 1.
    push(mixer, 1, 0.25f, 6, 112);
    push(mixer, 2, 0.5f, 5, 115);
    block = mixer.take(130);
    EXPECT_EQ(block.startFrame, 115);
    EXPECT_EQ(runs(floats(block)), (std::vector<std::pair<float, int>>{{0.75f, 3}, {0.5f, 2}}));

    // Sums are clamped.
    push(mixer, 1, 0.75f, 4, 120);
    push(mixer, 2, 0.5f, 4, 120);
    EXPECT_EQ(runs(floats(mixer.take(125))), (std::vector<std::pair<float, int>>{{1.0f, 4}}));
    push(mixer, 1, -0.75f, 4, 124);
    push(mixer, 2, -0.5f, 4, 124);
    EXPECT_EQ(runs(floats(mixer.take(125))), (std::vector<std::pair<float, int>>{{-1.0f, 4}}));
}

TEST(AudioClockMixer, WobblingStampsDoNotCutTheSoundButGapsAndJumpsAreKept)
{
    struct Case
    {
        const char* name;
        std::vector<qint64> offsets; // of each 10-frame block's stamp from where it belongs
        std::vector<std::pair<float, int>> expected;
    };
    // In the second case the third block is stamped 1060 while the sound ends at 1020, which
    // leaves 40 silent frames. In the third the fifth block is stamped 1015: it replaces what was
    // queued from there on instead of adding to it, and the sixth ends at 1035, so 35 frames
    // remain.
    const std::vector<Case> cases = {
        {"stamps a few frames off either way", {0, 3, -4, 2, -1, 4}, {{0.5f, 60}}},
        {"a gap beyond the tolerance", {0, 0, 40, 40}, {{0.5f, 20}, {0.0f, 40}, {0.5f, 20}}},
        {"stamps that jump back beyond it: the newer wins", {0, 0, 0, 0, -25, -25}, {{0.5f, 35}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Source 7 is not announced with addSource, as a push is enough to create it. takeAll
        // needs no clock time and so does not wait for a deadline.
        AudioClockMixer mixer(kRate, 1, kDeadlineMs);
        for (std::size_t i = 0; i < c.offsets.size(); ++i)
            push(mixer, 7, 0.5f, 10, 1000 + qint64(i) * 10 + c.offsets[i]);
        const AudioClockMixer::Block block = mixer.takeAll();
        EXPECT_EQ(block.startFrame, 1000);
        EXPECT_EQ(runs(floats(block)), c.expected);
    }

    // An offset that stays, below the tolerance, is taken out once its average passes a few
    // frames: a little silence where the stamps moved, no sound lost.
    AudioClockMixer mixer(kRate, 1, kDeadlineMs);
    for (int i = 0; i < 100; ++i)
        push(mixer, 7, 0.5f, 10, 1000 + i * 10 + (i ? 5 : 0));
    const std::vector<std::pair<float, int>> got = runs(floats(mixer.takeAll()));
    // Exactly three runs means the offset was taken out in one step. The silence may be shorter
    // than the full offset of 5, and the sound on both sides must still add up to 100 blocks of 10
    // frames.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].first, 0.5f);
    EXPECT_EQ(got[1].first, 0.0f);
    EXPECT_GE(got[1].second, 3);
    EXPECT_LE(got[1].second, 5);
    EXPECT_EQ(got[0].second + got[2].second, 1000);
}

TEST(AudioClockMixer, EndedSourcesPlayOutAndHoldNothingBack)
{
    AudioClockMixer mixer(kRate, 1, kDeadlineMs);
    mixer.addSource(1);
    mixer.addSource(2);
    push(mixer, 1, 0.25f, 20, 200);
    push(mixer, 2, 0.5f, 10, 200);
    EXPECT_EQ(mixer.take(150).frames, 10);
    // Source 2's sound ended at 210 and is already mixed, so ending it removes it at once. Source
    // 1 can then play its frames 210 to 220 without waiting for the deadline.
    mixer.endSource(2);
    EXPECT_EQ(mixer.sourceCount(), 1) << "ended with nothing left";
    EXPECT_EQ(mixer.take(150).frames, 10) << "the ended source no longer holds the other back";

    // A source added again starts over at its stamp; null samples are silence.
    mixer.addSource(2);
    // Silence still counts as delivered: it carries source 2 to 245, level with source 1, so the
    // take need not wait. Before 240 the source has no sound and adds nothing.
    mixer.push(2, nullptr, 5, 240);
    push(mixer, 1, 0.25f, 25, 220);
    const AudioClockMixer::Block block = mixer.take(150);
    EXPECT_EQ(block.startFrame, 220);
    EXPECT_EQ(runs(floats(block)), (std::vector<std::pair<float, int>>{{0.25f, 25}}));

    // With no live source, silence keeps the pace of the clock.
    mixer.endSource(1);
    mixer.endSource(2);
    // With no source to wait for, the mix runs right up to the given time, without holding back
    // the 10 ms: 300 - 245 = 55 frames.
    const AudioClockMixer::Block silence = mixer.take(300);
    EXPECT_EQ(silence.startFrame, 245);
    EXPECT_EQ(silence.endFrame(), 300);
    EXPECT_EQ(runs(floats(silence)), (std::vector<std::pair<float, int>>{{0.0f, 55}}));
    EXPECT_EQ(mixer.sourceCount(), 0);
}

TEST(AudioClockMixer, StereoFramesAndTimesSinceTheEpoch)
{
    AudioClockMixer mixer(48000, 2, 100);
    const qint64 usec = 1'767'000'000'123'456; // early 2026
    // The plain product usec * 48000 would be about 8.5e19, more than the 9.2e18 a qint64 can
    // hold, so frameAt must get by without it. The fraction of a second gives 0.123456 * 48000 =
    // 5925.888, rounded down. One frame lasts about 20.8 microseconds, hence the 21 allowed on the
    // way back.
    const qint64 frame = AudioClockMixer::frameAt(usec, 48000);
    EXPECT_EQ(frame, 1'767'000'000LL * 48000 + 5925);
    EXPECT_NEAR(double(AudioClockMixer::usecAt(frame, 48000)), double(usec), 21);
    // These are two sources of interleaved stereo, not the two channels. Lengths and starts count
    // frames, so four floats are 2 frames, and the second source meets only the last one: 0.125 +
    // 0.5 and 0 + 0.25.
    const std::vector<float> left = {0.25f, -0.5f, 0.125f, 0.0f};
    const std::vector<float> right = {0.5f, 0.25f};
    mixer.push(1, left.data(), 2, frame);
    mixer.push(2, right.data(), 1, frame + 1);
    const AudioClockMixer::Block block = mixer.takeAll();
    EXPECT_EQ(block.startFrame, frame);
    EXPECT_EQ(floats(block), (std::vector<float>{0.25f, -0.5f, 0.625f, 0.25f}));
}

TEST(AudioBlockPlacement, FollowsOnWithinTheToleranceAndTakesOutASteadyOffset)
{
    AudioBlockPlacement placement(20, 3);
    EXPECT_EQ(placement.place(1005, 1000), 1000) << "within the tolerance: follows on";
    EXPECT_EQ(placement.place(970, 1010), 970) << "beyond it: at the stamp";
    qint64 end = 2000;
    qint64 moved = 0;
    for (int i = 0; i < 200 && moved == 0; ++i) {
        // Each stamp lies 10 past the end of the sound, inside the tolerance of 20, so a single
        // block gives no reason to move. The loop stops at the first move, and if none comes in
        // 200 blocks, moved stays 0 and the check below fails.
        const qint64 at = placement.place(end + 10, end);
        moved = at - end;
        end = at + 10;
    }
    EXPECT_GE(moved, 3) << "an offset of 10 that stays is taken out once its average passes 3";
    EXPECT_LE(moved, 10);
}
