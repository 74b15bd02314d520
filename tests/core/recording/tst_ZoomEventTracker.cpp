/*
 * Drives a ZoomEventTracker with made-up mouse states and a clock that the test sets, then
 * compares the zoom events left in the project with the expected start and end times. The
 * table-driven cases run their steps through play() on a fresh Recording and read the result back
 * with intervals(). play() acts out the inactivity timer by hand, so no case has to wait for it; a
 * separate test lets the real timer run out. The last test sends real clicks with xdotool and also
 * looks at the track files on disk.
 */
#include "CapturedMessages.h"
#include "project/MouseTracker.h"
#include "project/RecordMetadata.h"
#include "TestEnvironment.h"
#include "TestWindow.h"
#include "project/ZoomEvent.h"
#include "recording/ZoomEventTracker.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

using MouseTrack::MouseState;

namespace {

using Interval = std::pair<qint64, qint64>; // start, end (-1 while open)

// Reduces the events to plain pairs that EXPECT_EQ can compare. The zoom factor is checked on the
// way, so every test that reads the intervals also proves the factor of 2.0.
std::vector<Interval> intervals(const RecordMetadata& project)
{
    std::vector<Interval> out;
    for (const ZoomEvent& event : project.zoomEvents()) {
        EXPECT_DOUBLE_EQ(event.zooms(), 2.0);
        out.emplace_back(event.startMs(), event.endMs());
    }
    return out;
}

// Only the event type differs between calls; even moves and wheel steps carry the left button. A
// tracker that took its time from the state would record 123456 instead of the clock's value, and
// the expected intervals would not match.
MouseState stateOf(MouseTrack::MouseEventType type)
{
    MouseState state;
    state.eventType = type;
    state.button = MouseTrack::MouseButton_Left;
    state.screenIndex = 0;
    state.timestampMs = 123456; // the pointer tracker's own clock: never used for events
    return state;
}

// Finds the timer by its type among the tracker's direct children. The result is null when there
// is none, so callers assert it first; a second QTimer directly under the tracker would make the
// lookup ambiguous.
QTimer* inactivityTimer(ZoomEventTracker& tracker)
{
    return tracker.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
}

// A tracker handed a project and a clock that the test sets.
struct Recording
{
    Recording()
    {
        tracker.initialize();
        handOver();
    }
    // Kept apart from the constructor because the test with real clicks calls it again after
    // startRecording(). The clock lambda holds this, so a Recording must stay where it was built
    // while the tracker uses it.
    void handOver()
    {
        tracker.setRecording(&project, [this] { return clock; });
        tracker.resetZoomState();
    }

    // Declared before the tracker, so the tracker is destroyed first and the project and the clock
    // outlive it.
    RecordMetadata project;
    qint64 clock = 0;
    ZoomEventTracker tracker;
};

// Stop and EndRecording are separate steps because their order matters: Stop closes the open
// event, while EndRecording takes the project away and leaves an open event at -1.
enum class Act { Press, Release, Move, Wheel, DoubleClick, TimerFires, Stop, Pause, Resume, Disable, Enable, EndRecording };

struct Step
{
    // The time the clock shows while the act runs, not a delay. Several steps may share one value,
    // as those during a pause do.
    qint64 clock;
    Act act;
};

struct Script
{
    const char* name;
    std::vector<Step> steps;
    // The expected intervals in order of opening; an empty list means that no event may appear.
    std::vector<Interval> events;
};

// Runs the steps against the tracker; the inactivity timer "fires" only when it is running,
// as the real one would once its time is up.
void play(Recording& r, const std::vector<Step>& steps)
{
    QTimer* timer = inactivityTimer(r.tracker);
    // A failed assertion leaves play() only. The calling test goes on to its own comparison.
    ASSERT_TRUE(timer);
    for (const Step& step : steps) {
        // The clock is set before the act, because the tracker may read it during the call.
        r.clock = step.clock;
        switch (step.act) {
        case Act::Press: r.tracker.onMouseStateChanged(stateOf(MouseTrack::MouseEvent_Down)); break;
        case Act::Release: r.tracker.onMouseStateChanged(stateOf(MouseTrack::MouseEvent_Up)); break;
        case Act::Move: r.tracker.onMouseStateChanged(stateOf(MouseTrack::MouseEvent_Move)); break;
        case Act::Wheel: r.tracker.onMouseStateChanged(stateOf(MouseTrack::MouseEvent_Wheel)); break;
        case Act::DoubleClick: r.tracker.onMouseStateChanged(stateOf(MouseTrack::MouseEvent_DoubleClick)); break;
        case Act::TimerFires:
            // A step for a timer that is not running does nothing, so a script can also show that
            // no press had started it.
            if (timer->isActive()) {
                // Stopped before the handler runs, as QTimer itself does with a single-shot timer
                // before it emits timeout.
                timer->stop();
                r.tracker.onZoomInactivityTimeout();
            }
            break;
        case Act::Stop: r.tracker.endActiveZoomEvent(); break;
        case Act::Pause: r.tracker.pauseRecording(); break;
        case Act::Resume: r.tracker.resumeRecording(); break;
        case Act::Disable: r.tracker.setEnabled(false); break;
        case Act::Enable: r.tracker.setEnabled(true); break;
        case Act::EndRecording: r.tracker.stopRecording(); break;
        }
    }
}

} // namespace

TEST(ZoomEventTracker, ClicksBecomeZoomEvents)
{
    using A = Act;
    // Each row holds a name, its steps and the expected intervals. In the second row the presses
    // at 2500 and 4000 only prolong the event opened at 1000, and the timer closes it at 7000,
    // 3000 after the last press. In the pause row the timer step at 8000 closes nothing; the press
    // at 9000 starts the wait again and 12000 ends the same event.
    const Script scripts[] = {
        {"one press, closed when the timer runs out", {{1000, A::Press}, {4000, A::TimerFires}}, {{1000, 4000}}},
        {"further presses keep one event open",
         {{1000, A::Press}, {2500, A::Press}, {4000, A::Press}, {7000, A::TimerFires}}, {{1000, 7000}}},
        {"the stop closes the open event", {{1000, A::Press}, {2000, A::Stop}}, {{1000, 2000}}},
        {"two bursts make two events",
         {{1000, A::Press}, {4000, A::TimerFires}, {6000, A::Press}, {7000, A::Stop}}, {{1000, 4000}, {6000, 7000}}},
        {"releases, moves, wheel steps and double clicks neither open nor extend",
         {{1000, A::Release}, {1100, A::Move}, {1200, A::Wheel}, {1300, A::DoubleClick}, {1400, A::TimerFires},
          {2000, A::Press}, {2500, A::Release}, {2600, A::Move}, {2700, A::Wheel}, {5000, A::TimerFires}},
         {{2000, 5000}}},
        {"disabled presses open nothing", {{0, A::Disable}, {1000, A::Press}, {2000, A::Stop}}, {}},
        {"disabling keeps the timer from closing; the stop still closes",
         {{1000, A::Press}, {1500, A::Disable}, {4000, A::TimerFires}, {9000, A::Stop}}, {{1000, 9000}}},
        {"a pause keeps the event open until a later press runs out",
         {{1000, A::Press}, {2000, A::Pause}, {2000, A::Resume}, {8000, A::TimerFires}, {9000, A::Press},
          {12000, A::TimerFires}},
         {{1000, 12000}}},
        {"a press during a pause opens and closes at the pause time",
         {{5000, A::Pause}, {5000, A::Press}, {5000, A::TimerFires}, {5000, A::Resume}}, {{5000, 5000}}},
        {"presses after the recording ended count for nothing",
         {{1000, A::Press}, {2000, A::Stop}, {2000, A::EndRecording}, {3000, A::Press}, {9000, A::TimerFires},
          {9000, A::Stop}},
         {{1000, 2000}}},
        {"an event open when the recording is handed back stays open",
         {{1000, A::Press}, {2000, A::EndRecording}, {5000, A::Stop}, {6000, A::Press}}, {{1000, -1}}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        // A new Recording for each row, so a disabled tracker or an open event cannot leak into
        // the next one.
        Recording r;
        play(r, script.steps);
        EXPECT_EQ(intervals(r.project), script.events);
    }
}

TEST(ZoomEventTracker, StopLogsTheClosingTime)
{
    // Created before the press, so that both messages are caught.
    CapturedMessages messages;
    Recording r;
    play(r, {{1000, Act::Press}, {2000, Act::Stop}});
    EXPECT_EQ(messages.count(QtDebugMsg, QStringLiteral("[ZoomTracker] 缩放开始(点击放大) ts= 1000")), 1);
    EXPECT_EQ(messages.count(QtDebugMsg, QStringLiteral("[ZoomTracker] 录制停止结束缩放 ts= 2000")), 1);
}

// The real timer: a press restarts its 3 s, and it closes the event at the clock's time.
TEST(ZoomEventTracker, InactivityTimerRestartsOnEveryPressAndCloses)
{
    Recording r;
    QTimer* timer = inactivityTimer(r.tracker);
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 3000);

    // The clock stays at 1000 for both presses although 600 ms really pass: the timer runs on real
    // time, the event on this clock.
    r.clock = 1000;
    r.tracker.onMouseStateChanged(stateOf(MouseTrack::MouseEvent_Down));
    QTest::qWait(600);
    r.tracker.onMouseStateChanged(stateOf(MouseTrack::MouseEvent_Down));
    // Without the restart at most 2400 ms would be left.
    EXPECT_GT(timer->remainingTime(), 2600);

    // Set before the timer can fire. The event must end at exactly 4000, however long the real
    // wait took.
    r.clock = 4000;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return intervals(r.project).at(0).second >= 0; }, 10000));
    EXPECT_EQ(intervals(r.project), (std::vector<Interval> {{1000, 4000}}));
}

TEST(ZoomEventTracker, WithoutPointerTrackerNothingRecords)
{
    ZoomEventTracker tracker;
    QTemporaryDir dir;
    // The folder exists, so the refusal does not come from the path. The calls after it must
    // simply do no harm.
    EXPECT_FALSE(tracker.startRecording(dir.path()));
    tracker.startTracking();
    tracker.pauseRecording();
    tracker.resumeRecording();
    tracker.stopRecording();
    tracker.stopTracking();
    EXPECT_TRUE(tracker.savedTrackPaths().isEmpty());

    // The clicks count still, when someone hands over a project.
    RecordMetadata project;
    // The clock is constant, so the press and the stop give an event of no length, from 700 to
    // 700.
    tracker.setRecording(&project, [] { return qint64(700); });
    tracker.onMouseStateChanged(stateOf(MouseTrack::MouseEvent_Down));
    tracker.endActiveZoomEvent();
    EXPECT_EQ(intervals(project), (std::vector<Interval> {{700, 700}}));
}

TEST(ZoomEventTracker, EnabledAnnouncesOnlyChanges)
{
    ZoomEventTracker tracker;
    int changes = 0;
    QObject::connect(&tracker, &ZoomEventTracker::enabledChanged, [&] { ++changes; });
    EXPECT_TRUE(tracker.enabled());
    tracker.setEnabled(true);
    tracker.setEnabled(false);
    tracker.setEnabled(false);
    // Goes through the property system instead of the setter. Of the four writes only the second
    // and this one change the value, hence two signals.
    tracker.setProperty("enabled", true);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(tracker.enabled());
}

// A project deleted before the hand-back is never touched (the sanitizer build checks).
TEST(ZoomEventTracker, ProjectGoneMeansNoEvents)
{
    ZoomEventTracker tracker;
    tracker.initialize();
    // On the heap, so that it can be deleted while the tracker still has it. The three calls below
    // try opening, timing out and closing; none has a result to compare.
    auto* project = new RecordMetadata;
    tracker.setRecording(project, [] { return qint64(10); });
    delete project;
    tracker.onMouseStateChanged(stateOf(MouseTrack::MouseEvent_Down));
    tracker.onZoomInactivityTimeout();
    tracker.endActiveZoomEvent();
}

// Real clicks on the shared X server reach the project through the pointer tracker, and the
// track files land in the recording's folder.
TEST(ZoomEventTracker, RealClicksOpenEventsAndTracksAreWritten)
{
    const auto catcher = TestWindow::showClickCatcher();
    ASSERT_TRUE(catcher);
    QTemporaryDir dir;
    Recording r;
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("xdotool"), {"mousemove", "400", "300"}), 0);
    r.tracker.startTracking();
    // A folder that does not exist is refused, and the refusal must not stop the proper start on
    // the next line.
    EXPECT_FALSE(r.tracker.startRecording(dir.filePath(QStringLiteral("missing"))));
    ASSERT_TRUE(r.tracker.startRecording(dir.path()));
    r.handOver();

    r.clock = 1500;
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("xdotool"), {"click", "1"}), 0);
    // The click comes from another process and arrives later. The clock has to stay at 1500 until
    // the event is there, or the start could be read as 2200.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !r.project.zoomEvents().isEmpty(); }, 5000));
    r.clock = 2200;
    r.tracker.endActiveZoomEvent();
    r.tracker.stopRecording();
    EXPECT_EQ(intervals(r.project), (std::vector<Interval> {{1500, 2200}}));

    const QMap<int, QString> tracks = r.tracker.savedTrackPaths();
    ASSERT_EQ(tracks.keys(), QList<int> {0});
    EXPECT_EQ(QFileInfo(tracks.value(0)).absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_TRUE(QFileInfo(tracks.value(0)).size() > 0);

    // Sampling goes on, but the recording has been handed back.
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("xdotool"), {"click", "1"}), 0);
    // A click that must have no effect cannot be waited for, so this gives it 300 ms to arrive
    // before the count is checked.
    QTest::qWait(300);
    EXPECT_EQ(r.project.zoomEvents().size(), 1);
    r.tracker.stopTracking();
}
