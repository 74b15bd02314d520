/*
 * Drives the pacer with hand-placed clock requests and checks which queued frames it hands out and
 * when. Tests push frames by due time and move the clock with clockAt; the callback given to the
 * pacer records each frame with its arrival time under a mutex, and the tests poll that record.
 * Timing is real, so the sleeps leave room for a wrong frame to turn up.
 */
#include "editing/PreviewFramePacer.h"
#include "TestEnvironment.h"

#include <QThread>
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class PreviewFramePacerTest : public ::testing::Test
{
protected:
    struct Shown {
        qint64 dueMs;
        Clock::time_point at;
    };

    void SetUp() override { m_pacer.start(); }
    void TearDown() override { m_pacer.stop(); }

    // Stamps the frame with the generation current at the call, so it is refused only if a flush
    // comes in between.
    bool push(qint64 dueMs)
    {
        PreviewFramePacer::Pending pending;
        pending.dueTimelineMs = dueMs;
        pending.sourceMs = dueMs;
        pending.generation = m_pacer.generation();
        return m_pacer.push(std::move(pending));
    }
    std::vector<Shown> shown()
    {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }
    bool waitForShown(size_t count)
    {
        return TestEnvironment::waitFor([&] { return shown().size() >= count; }, 2000);
    }

    std::mutex m_mutex;
    std::vector<Shown> m_shown;
    // Declared last so that it is destroyed first: its callback uses the mutex and the list above.
    PreviewFramePacer m_pacer{[this](PreviewFramePacer::Pending& pending) {
        std::lock_guard lock(m_mutex);
        m_shown.push_back({pending.dueTimelineMs, Clock::now()});
    }};
};

TEST_F(PreviewFramePacerTest, AFrameIsShownWhenTheClockReachesIt)
{
    ASSERT_TRUE(push(1008));
    ASSERT_TRUE(push(1040));
    QThread::msleep(30);
    EXPECT_TRUE(shown().empty()) << "nothing before the first request";

    // Taken before clockAt, so a slow thread can only lengthen the measured wait: 1008 - 1000
    // leaves at least 8 ms.
    const Clock::time_point request = Clock::now();
    m_pacer.clockAt(1000);
    ASSERT_TRUE(waitForShown(1));
    EXPECT_EQ(shown()[0].dueMs, 1008);
    EXPECT_GE(shown()[0].at - request, std::chrono::milliseconds(8)) << "not before the clock gets there";

    // 40 ms after a request at 1000 is past what the clock moves without one more request.
    QThread::msleep(60);
    EXPECT_EQ(shown().size(), 1u) << "the clock stands still without requests";
    m_pacer.clockAt(1041);
    ASSERT_TRUE(waitForShown(2));
    EXPECT_EQ(shown()[1].dueMs, 1040);
}

TEST_F(PreviewFramePacerTest, OfFramesDueTogetherOnlyTheNewestIsShown)
{
    m_pacer.clockAt(0);
    ASSERT_TRUE(push(100));
    ASSERT_TRUE(push(110));
    ASSERT_TRUE(push(300));
    // At 120 both 100 and 110 are due: 110 is shown, 100 is dropped, and 300 stays as the one
    // pending frame.
    m_pacer.clockAt(120);
    ASSERT_TRUE(waitForShown(1));
    QThread::msleep(30);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].dueMs, 110);
    EXPECT_EQ(m_pacer.pendingCount(), 1u);
}

TEST_F(PreviewFramePacerTest, AFlushDropsWhatWasDrawnAhead)
{
    m_pacer.clockAt(0);
    ASSERT_TRUE(push(500));
    PreviewFramePacer::Pending stale;
    stale.dueTimelineMs = 510;
    stale.generation = m_pacer.generation();
    m_pacer.flush();
    EXPECT_EQ(m_pacer.pendingCount(), 0u);
    EXPECT_FALSE(m_pacer.push(std::move(stale))) << "drawn before the flush";
    qint64 requestMs = 0;
    qint64 nowMs = 0;
    EXPECT_FALSE(m_pacer.clockNow(requestMs, nowMs)) << "the clock is placed anew by the next request";
    // 600 is past both 500 and 510, so either frame would show now had it survived the flush.
    m_pacer.clockAt(600);
    ASSERT_TRUE(m_pacer.clockNow(requestMs, nowMs));
    EXPECT_EQ(requestMs, 600);
    EXPECT_GE(nowMs, 600);
    QThread::msleep(30);
    EXPECT_TRUE(shown().empty());
}

} // namespace
