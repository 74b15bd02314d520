// In a Wayland session (this test runs with WAYLAND_DISPLAY set) the recorder's pointer tracker
// takes clicks from the input devices (here FIFOs named by KORVANTA_TEST_INPUT_DEVICES) and the
// pointer from the screen-cast stream's cursor reports: a click opens a zoom step, and the
// track holds it where the stream said the pointer was.
#include "InputEventFifo.h"
#include "TestEnvironment.h"
#include "capture/SessionType.h"
#include "capture/StreamCursor.h"
#include "project/MouseTrackReader.h"
#include "project/MouseTracker.h"
#include "project/RecordMetadata.h"
#include "recording/ZoomEventTracker.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <linux/input.h>

using namespace MouseTrack;

namespace {

// Publishes a known, visible pointer at the given place. The call doesn't say when a tracker takes
// it over, so a test that presses afterwards has to wait until the tracker shows the new position.
void streamSays(QPoint position)
{
    StreamCursor::State state;
    state.known = true;
    state.visible = true;
    state.position = position;
    StreamCursor::report(state);
}

} // namespace

TEST(WaylandZoomClicks, ClicksFromTheInputDevicesAreZoomStepsWhereThePointerWas)
{
    ASSERT_EQ(currentSessionType(), SessionType::Wayland);
    QTemporaryDir devices, output;
    // Set before the FIFO and the tracker are made, so the folder is already named whenever the
    // tracker looks for devices.
    qputenv("KORVANTA_TEST_INPUT_DEVICES", QFile::encodeName(devices.path()));
    InputEventFifo mouse(devices.path(), 0);
    ASSERT_TRUE(mouse.isOpen());
    StreamCursor::setSource(StreamCursor::Source::StreamMetadata);
    streamSays({500, 400});

    RecordMetadata project;
    // Recording time in milliseconds, moved by hand. The tracker reads it through the lambda given
    // to setRecording, so the step's times can be compared exactly.
    qint64 clock = 0;
    ZoomEventTracker tracker;
    tracker.initialize();
    auto* pointer = tracker.findChild<MouseTracker*>();
    ASSERT_TRUE(pointer);
    QList<MouseState> downs;
    // A click is written as a press and a release; keeping the presses alone makes downs grow by
    // one per click, which the waits below count.
    QObject::connect(pointer, &MouseTracker::mouseStateChanged, [&](const MouseState& state) {
        if (state.eventType == MouseEvent_Down)
            downs.append(state);
    });
    ASSERT_TRUE(tracker.startRecording(output.path()));
    tracker.setRecording(&project, [&] { return clock; });
    tracker.resetZoomState();

    // The clock moves before the click is written, because the step's start is read from it while
    // the event is handled.
    clock = 1500;
    ASSERT_TRUE(mouse.write(InputEventFifo::click(BTN_LEFT, 1) + InputEventFifo::click(BTN_LEFT, 0)));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return downs.size() == 1; }, 5000));
    ASSERT_EQ(project.zoomEvents().size(), 1);
    EXPECT_EQ(project.zoomEvents().first().startMs(), 1500);

    streamSays({900, 200});
    clock = 2000;
    // Without this wait the right press could still be placed at 500, 400.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return pointer->currentState().globalPos == QPoint(900, 200); }, 5000));
    ASSERT_TRUE(mouse.write(InputEventFifo::click(BTN_RIGHT, 1) + InputEventFifo::click(BTN_RIGHT, 0)));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return downs.size() == 2; }, 5000));
    EXPECT_EQ(project.zoomEvents().size(), 1) << "the second press keeps the step open";
    clock = 2600;
    // The open step ends at the clock's present value, so one step runs from 1500 to 2600 ms
    // across both presses.
    tracker.endActiveZoomEvent();
    tracker.stopRecording();
    tracker.stopTracking();
    // The cursor state is set through static calls and doesn't go away with the tracker, so it is
    // cleared here.
    StreamCursor::reset();

    EXPECT_EQ(downs[0].globalPos, QPoint(500, 400));
    EXPECT_EQ(downs[0].button, MouseButton_Left);
    EXPECT_EQ(downs[1].globalPos, QPoint(900, 200));
    EXPECT_EQ(downs[1].button, MouseButton_Right);
    EXPECT_EQ(project.zoomEvents().first().endMs(), 2600);

    // The track file has both presses at those places.
    const QMap<int, QString> tracks = tracker.savedTrackPaths();
    ASSERT_TRUE(tracks.contains(0));
    MouseTrackReader reader;
    const std::unique_ptr<MouseTrackData> track = reader.read(tracks.value(0));
    ASSERT_TRUE(track);
    std::vector<std::tuple<int, int, int>> pressed;
    for (const MouseTrackPoint& p : track->points) {
        if (p.eventType == MouseEvent_Down)
            pressed.emplace_back(int(p.x), int(p.y), int(p.button));
    }
    // Comparing whole lists also checks the order and fails on an extra press, not just on a
    // missing one.
    EXPECT_EQ(pressed, (std::vector<std::tuple<int, int, int>>{{500, 400, MouseButton_Left}, {900, 200, MouseButton_Right}}));
}
