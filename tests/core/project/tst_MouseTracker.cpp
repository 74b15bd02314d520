#include "project/ButtonEdgeQueue.h"
#include "project/MouseTrackReader.h"
#include "project/MouseTracker.h"
#include "PrivateXServer.h"
#include "TestEnvironment.h"
#include "TestWindow.h"
#include "project/TrackPointThinning.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace MouseTrack;

namespace {

// The shared server's second monitor at scale 2; read once, when the application starts.
const bool kScaledScreens = qputenv("QT_SCREEN_SCALE_FACTORS", "KV-1=1;KV-2=2");

void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("xdotool"), arguments), 0) << qPrintable(arguments.join(' '));
}

void moveTo(int x, int y)
{
    xdotool({"mousemove", QString::number(x), QString::number(y)});
}

// A state without its time, for comparing sequences.
struct Seen
{
    QPoint global, local;
    int screen;
    QRect rect;
    int event, button;
    bool pressed;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s)
{
    return os << "{global " << s.global.x() << "," << s.global.y() << " local " << s.local.x() << "," << s.local.y()
              << " screen " << s.screen << " rect " << s.rect.x() << "," << s.rect.y() << " " << s.rect.width() << "x"
              << s.rect.height() << " event " << s.event << " button " << s.button << " pressed " << s.pressed << "}";
}

Seen seen(const MouseState& state)
{
    return {state.globalPos, state.localPos, state.screenIndex, state.screenRect, state.eventType, state.button,
            state.pressed};
}

Seen move(QPoint global, QPoint local, int screen, QRect rect)
{
    return {global, local, screen, rect, MouseEvent_Move, 0, false};
}

Seen edge(Seen at, MouseEventType event, MouseButton button, bool pressed = false)
{
    at.event = event;
    at.button = button;
    at.pressed = pressed;
    return at;
}

// Every state the tracker announces.
class StateLog : public QObject
{
public:
    explicit StateLog(MouseTracker& tracker)
    {
        connect(&tracker, &MouseTracker::mouseStateChanged, this, [this](const MouseState& s) { states.append(s); });
    }
    std::vector<Seen> seenStates() const
    {
        std::vector<Seen> out;
        for (const MouseState& s : states)
            out.push_back(seen(s));
        return out;
    }
    QList<MouseState> states;
};

// The track a file should hold: the recorded states (times taken from the states themselves,
// with the recording's origin at 0) thinned by the rules.
QList<MouseTrackPoint> expectedTrack(const QList<MouseState>& recorded)
{
    QList<MouseTrackPoint> kept;
    for (const MouseState& s : recorded) {
        MouseTrackPoint p;
        p.t = s.timestampMs;
        p.x = qint16(s.localPos.x());
        p.y = qint16(s.localPos.y());
        p.cursorType = s.cursorType;
        p.eventType = s.eventType;
        p.button = s.button;
        p.flags = quint8((s.pressed ? 2 : 0) | 1);
        const MouseTrackPoint* last = kept.isEmpty() ? nullptr : &kept.last();
        bool keep = !last || p.eventType != 0 || p.cursorType != last->cursorType;
        if (!keep && p.t - last->t >= 8)
            keep = p.t - last->t >= 100 || std::hypot(p.x - last->x, p.y - last->y) >= 2.0;
        if (keep)
            kept.append(p);
    }
    return kept;
}

std::vector<std::tuple<qint64, int, int, int, int, int, int>> pointFields(const QList<MouseTrackPoint>& points)
{
    std::vector<std::tuple<qint64, int, int, int, int, int, int>> out;
    // Copies: the packed members must not be bound to references.
    for (const MouseTrackPoint& p : points)
        out.emplace_back(qint64(p.t), int(p.x), int(p.y), int(p.cursorType), int(p.eventType), int(p.button),
                         int(p.flags));
    return out;
}

// Samples by hand only: the timer is pushed out of the way, so every step of a script is one
// sample and the sequence of states is exact.
constexpr int kNeverMs = 1000 * 1000 * 1000;

// Lets the tracker's clock move on, so the next sample is at least 8 ms after the last.
void settle()
{
    QThread::msleep(12);
}

} // namespace

TEST(TrackThinning, KeepsEventsShapeChangesAndRealMoves)
{
    MouseTrackPoint last;
    last.t = 1000;
    last.x = 100;
    last.y = 100;
    struct Case { qint64 dt; int dx; int dy; int cursor; int event; quint8 flags; bool kept; };
    const Case cases[] = {
        {50, 1, 0, 0, 0, 1, false},   // a 1-pixel move 50 ms later
        {8, 2, 0, 0, 0, 1, true},     // 2 pixels 8 ms later
        {7, 50, 0, 0, 0, 1, false},   // too soon, however far
        {99, 1, 1, 0, 0, 1, false},   // 1.41 pixels
        {100, 0, 0, 0, 0, 1, true},   // resting: once per 100 ms
        {0, 0, 0, 2, 0, 1, true},     // cursor shape changed
        {0, 0, 0, 0, 1, 1, true},     // a button event
        {0, 0, 0, 0, 0, 0, true},     // visibility changed
        {0, 0, 0, 0, 0, 3, false},    // the held bit plays no part
    };
    for (const Case& c : cases) {
        MouseTrackPoint p = last;
        p.t += c.dt;
        p.x = qint16(p.x + c.dx);
        p.y = qint16(p.y + c.dy);
        p.cursorType = qint8(c.cursor);
        p.eventType = qint8(c.event);
        p.flags = c.flags;
        EXPECT_EQ(keepsTrackPoint(&last, p), c.kept) << c.dt << " " << c.dx << " " << c.cursor;
    }
    EXPECT_TRUE(keepsTrackPoint(nullptr, last));
}

// Moves, clicks, a pause and a resume over both monitors of the shared server (the second at
// scale 2): exact states, and track files that hold exactly what the states say.
TEST(MouseTracker, ScriptedSessionGivesExactStatesAndTracks)
{
    ASSERT_TRUE(kScaledScreens);
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    ASSERT_EQ(screens.at(1)->geometry(), QRect(1920, 0, 960, 540)) << "KV-2 should be scaled by 2";

    const auto catcher = TestWindow::showClickCatcher();
    ASSERT_TRUE(catcher);
    QTemporaryDir dir;
    MouseTracker tracker;
    tracker.setSampleInterval(kNeverMs);
    StateLog log(tracker);
    QSignalSpy started(&tracker, &MouseTracker::trackingStarted);
    QSignalSpy recording(&tracker, &MouseTracker::recordingStarted);
    QSignalSpy stopped(&tracker, &MouseTracker::recordingStopped);

    moveTo(500, 500);
    ASSERT_TRUE(tracker.startRecording(dir.path(), OutputFormat_Binary));
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(recording.size(), 1);
    EXPECT_EQ(tracker.screenIndices(), (QList<int> {0, 1}));

    const QRect kv1(0, 0, 1920, 1080);
    const QRect kv2(3840, 0, 1920, 1080); // logical 1920,0 960x540 at ratio 2
    auto step = [&](const QStringList& command) {
        if (!command.isEmpty())
            xdotool(command);
        settle();
        tracker.sampleMouseState();
    };
    step({});
    step({"mousemove", "600", "500"});
    step({"click", "1"});        // press and release within microseconds: both are seen
    step({});
    step({"mousemove", "601", "500"}); // one pixel
    // Native 2000,800 is logical 1960,400 on KV-2: 40 logical pixels from its left edge.
    step({"mousemove", "2000", "800"});
    const int beforePause = int(log.states.size());
    tracker.pauseRecording();
    step({"mousemove", "2100", "800"});
    QThread::msleep(1000);
    step({"mousemove", "2200", "800"});
    tracker.resumeRecording();
    step({"mousemove", "2400", "600"});
    step({"mousedown", "3", "mouseup", "3"});
    step({});
    tracker.stopRecording();

    const Seen a = move({500, 500}, {500, 500}, 0, kv1);
    const Seen b = move({600, 500}, {600, 500}, 0, kv1);
    const Seen c = move({601, 500}, {601, 500}, 0, kv1);
    const Seen d = move({3920, 800}, {80, 800}, 1, kv2);
    const Seen e = move({4020, 800}, {180, 800}, 1, kv2);
    const Seen f = move({4120, 800}, {280, 800}, 1, kv2);
    const Seen g = move({4320, 600}, {480, 600}, 1, kv2);
    const std::vector<Seen> expected = {
        // A press shows its button held even when its release came in the same sample.
        a, b, edge(b, MouseEvent_Down, MouseButton_Left, true), edge(b, MouseEvent_Up, MouseButton_Left), c, d, e, f, g,
        edge(g, MouseEvent_Down, MouseButton_Right, true), edge(g, MouseEvent_Up, MouseButton_Right),
    };
    EXPECT_EQ(log.seenStates(), expected);
    ASSERT_EQ(log.states.size(), expected.size());

    // The clock stands still during the pause and goes on from there after it.
    const qint64 pausedAt = log.states.at(beforePause).timestampMs;
    EXPECT_EQ(log.states.at(beforePause + 1).timestampMs, pausedAt);
    EXPECT_LT(log.states.at(beforePause + 2).timestampMs - pausedAt, 700) << "the paused second is left out";
    for (int i = 1; i < log.states.size(); ++i)
        EXPECT_GE(log.states.at(i).timestampMs, log.states.at(i - 1).timestampMs);

    ASSERT_EQ(stopped.size(), 1);
    EXPECT_TRUE(stopped.at(0).at(0).toBool());
    const QMap<int, QString> paths = tracker.savedTrackPaths();
    EXPECT_EQ(paths.keys(), (QList<int> {0, 1}));
    EXPECT_EQ(paths.value(1), dir.filePath("mouse_screen1.mtrack"));

    QList<MouseState> onKv1, onKv2;
    for (int i = 0; i < log.states.size(); ++i) {
        if (i == beforePause || i == beforePause + 1)
            continue; // sampled while paused
        (log.states.at(i).screenIndex == 0 ? onKv1 : onKv2).append(log.states.at(i));
    }
    MouseTrackReader reader;
    const auto track1 = reader.read(paths.value(0));
    const auto track2 = reader.read(paths.value(1));
    ASSERT_TRUE(track1 && track2);
    EXPECT_EQ(pointFields(track1->points), pointFields(expectedTrack(onKv1)));
    EXPECT_EQ(pointFields(track2->points), pointFields(expectedTrack(onKv2)));
    // Both headers in one unit: the logical origin, the size in physical pixels.
    EXPECT_EQ(QRect(track1->header.x, track1->header.y, track1->header.width, track1->header.height), kv1);
    EXPECT_EQ(QRect(track2->header.x, track2->header.y, track2->header.width, track2->header.height),
              QRect(1920, 0, 1920, 1080));
    EXPECT_EQ(track2->header.screenIndex, 1);
    EXPECT_EQ(track2->header.pointCount, track2->points.size());
    EXPECT_EQ(track2->header.duration, track2->points.last().t - track2->points.first().t);
    EXPECT_EQ(track1->header.startTime, track2->header.startTime);
}

// With the real 8 ms timer: a press and release far shorter than the interval are both seen,
// a held button on a resting pointer announces nothing more, and a resting pointer leaves a
// point about every 100 ms.
TEST(MouseTracker, TimerSamplingSeesShortClicksAndRests)
{
    const auto catcher = TestWindow::showClickCatcher();
    ASSERT_TRUE(catcher);
    QTemporaryDir dir;
    moveTo(300, 300);
    MouseTracker tracker;
    StateLog log(tracker);
    ASSERT_TRUE(tracker.startRecording(dir.path(), OutputFormat_Json));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !log.states.isEmpty(); }, 5000));

    auto eventsSince = [&](int from) {
        std::vector<std::pair<int, int>> events;
        for (int i = from; i < log.states.size(); ++i) {
            if (log.states.at(i).eventType != MouseEvent_Move)
                events.emplace_back(log.states.at(i).eventType, log.states.at(i).button);
        }
        return events;
    };
    int from = int(log.states.size());
    xdotool({"mousedown", "1", "mouseup", "1"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return eventsSince(from).size() >= 2; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(eventsSince(from), (std::vector<std::pair<int, int>> {{MouseEvent_Down, 1}, {MouseEvent_Up, 1}}));

    from = int(log.states.size());
    xdotool({"mousedown", "2"});
    QTest::qWait(400);
    ASSERT_EQ(log.states.size(), from + 1) << "one state for the press, none while the pointer rests";
    EXPECT_EQ(seen(log.states.last()), edge(seen(log.states.at(from - 1)), MouseEvent_Down, MouseButton_Middle, true));
    xdotool({"mouseup", "2"});
    QTest::qWait(600);
    tracker.stopRecording();

    MouseTrackReader reader;
    const auto track = reader.read(tracker.savedTrackPaths().value(0));
    ASSERT_TRUE(track);
    int resting = 0;
    for (int i = 1; i < track->points.size(); ++i) {
        const MouseTrackPoint& p = track->points.at(i);
        const MouseTrackPoint& before = track->points.at(i - 1);
        if (p.eventType == MouseEvent_Move && p.x == before.x && p.y == before.y && p.cursorType == before.cursorType) {
            EXPECT_GE(p.t - before.t, 100);
            ++resting;
        }
    }
    EXPECT_GE(resting, 5) << "a second of rest leaves about ten points";
}

// A burst played while the real 8 ms timer samples: quick taps of both buttons a few
// milliseconds apart, presses held 120 to 200 ms, and presses of the two buttons that
// overlap. Every click gives exactly one press and one release, in order, in the announced
// states and in the track file alike.
TEST(MouseTracker, EveryClickOfABurstIsOnePressAndOneRelease)
{
    const auto catcher = TestWindow::showClickCatcher();
    ASSERT_TRUE(catcher);
    QTemporaryDir dir;
    moveTo(700, 400);
    MouseTracker tracker;
    StateLog log(tracker);
    ASSERT_TRUE(tracker.startRecording(dir.path(), OutputFormat_Binary));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !log.states.isEmpty(); }, 5000));

    std::mt19937 random(12);
    auto pause = [&](int fromMs, int toMs) {
        return QString::number(std::uniform_int_distribution<int>(fromMs, toMs)(random) / 1000.0, 'f', 3);
    };
    QStringList script;
    int clicks[2] = {0, 0}; // left, right
    for (int i = 0; i < 100; ++i) {
        const bool right = i % 3 == 2;
        const QString button = right ? "3" : "1";
        if (i % 2)
            script << "click" << button; // down and up about 12 ms apart
        else
            script << "mousedown" << button << "mouseup" << button; // microseconds apart
        script << "sleep" << pause(2, 20);
        ++clicks[right];
    }
    for (int i = 0; i < 30; ++i) {
        const bool right = i % 2;
        const QString button = right ? "3" : "1";
        script << "mousedown" << button << "sleep" << pause(120, 200) << "mouseup" << button << "sleep"
               << pause(5, 30);
        ++clicks[right];
    }
    for (int i = 0; i < 5; ++i) { // left down, right down, left up, right up
        script << "mousedown" << "1" << "sleep" << "0.02" << "mousedown" << "3" << "sleep" << "0.02" << "mouseup"
               << "1" << "sleep" << "0.02" << "mouseup" << "3" << "sleep" << "0.02";
        ++clicks[0];
        ++clicks[1];
    }
    const int edges = 2 * (clicks[0] + clicks[1]);

    QProcess burst;
    burst.start(QStringLiteral("xdotool"), script);
    ASSERT_TRUE(burst.waitForStarted(5000));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return burst.state() == QProcess::NotRunning; }, 30000));
    ASSERT_EQ(burst.exitCode(), 0);
    auto edgeStates = [&] {
        QList<MouseState> out;
        for (const MouseState& state : std::as_const(log.states)) {
            if (state.eventType != MouseEvent_Move)
                out.append(state);
        }
        return out;
    };
    TestEnvironment::waitFor([&] { return edgeStates().size() >= edges; }, 5000);
    QTest::qWait(200); // nothing more may come
    tracker.stopRecording();

    // Per button: down, up, down, up … and as many pairs as clicks; the held flag follows.
    const QList<MouseState> seenEdges = edgeStates();
    EXPECT_EQ(seenEdges.size(), edges);
    int pairs[2] = {0, 0};
    bool down[2] = {false, false};
    for (const MouseState& state : seenEdges) {
        ASSERT_TRUE(state.button == MouseButton_Left || state.button == MouseButton_Right) << int(state.button);
        const int b = state.button == MouseButton_Right;
        const bool pressed = state.eventType == MouseEvent_Down;
        ASSERT_NE(down[b], pressed) << "button " << int(state.button) << " after " << pairs[b] << " clicks";
        down[b] = pressed;
        pairs[b] += pressed ? 0 : 1;
        EXPECT_EQ(state.pressed, down[0] || down[1]);
    }
    EXPECT_EQ(pairs[0], clicks[0]);
    EXPECT_EQ(pairs[1], clicks[1]);

    MouseTrackReader reader;
    const auto track = reader.read(tracker.savedTrackPaths().value(0));
    ASSERT_TRUE(track);
    std::vector<std::pair<int, int>> inFile, announced;
    for (const MouseTrackPoint& p : track->points) {
        if (p.eventType != MouseEvent_Move)
            inFile.emplace_back(int(p.eventType), int(p.button));
    }
    for (const MouseState& state : seenEdges)
        announced.emplace_back(int(state.eventType), int(state.button));
    EXPECT_EQ(inFile, announced);
}

// Edges wait in their order and one that would not change the held buttons is dropped.
TEST(ButtonEdgeQueue, HandsOutChangesInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<MouseButton, bool>> pushed;
        quint8 heldBefore;
        std::vector<std::pair<MouseButton, bool>> taken;
    };
    const Case cases[] = {
        {"a click", {{MouseButton_Left, true}, {MouseButton_Left, false}}, 0,
         {{MouseButton_Left, true}, {MouseButton_Left, false}}},
        {"two clicks of one button between samples",
         {{MouseButton_Left, true}, {MouseButton_Left, false}, {MouseButton_Left, true}, {MouseButton_Left, false}}, 0,
         {{MouseButton_Left, true}, {MouseButton_Left, false}, {MouseButton_Left, true}, {MouseButton_Left, false}}},
        {"overlapping buttons",
         {{MouseButton_Right, true}, {MouseButton_Left, true}, {MouseButton_Right, false}, {MouseButton_Left, false}},
         0,
         {{MouseButton_Right, true}, {MouseButton_Left, true}, {MouseButton_Right, false}, {MouseButton_Left, false}}},
        {"release of a button pressed before the feed", {{MouseButton_Middle, false}, {MouseButton_Left, true}}, 0,
         {{MouseButton_Left, true}}},
        {"a press of a held button", {{MouseButton_Left, true}, {MouseButton_Left, false}}, MouseButton_Left,
         {{MouseButton_Left, false}}},
        {"no button", {{MouseButton_None, true}}, 0, {}},
    };
    for (const Case& c : cases) {
        ButtonEdgeQueue queue;
        for (const auto& [button, pressed] : c.pushed)
            queue.push(button, pressed);
        quint8 held = c.heldBefore;
        std::vector<std::pair<MouseButton, bool>> taken;
        while (const auto edge = queue.take(held))
            taken.emplace_back(edge->button, edge->pressed);
        EXPECT_EQ(taken, c.taken) << c.name;
        EXPECT_TRUE(queue.isEmpty()) << c.name;
        quint8 expectedHeld = c.heldBefore;
        for (const auto& [button, pressed] : c.taken)
            expectedHeld = pressed ? quint8(expectedHeld | button) : quint8(expectedHeld & ~button);
        EXPECT_EQ(held, expectedHeld) << c.name;
    }
}

TEST(MouseTracker, LifecycleEdges)
{
    QTemporaryDir dir;
    moveTo(400, 400);
    {
        // Nothing sampled: no file, and the save reports failure.
        MouseTracker tracker;
        tracker.setSampleInterval(kNeverMs);
        QSignalSpy stopped(&tracker, &MouseTracker::recordingStopped);
        ASSERT_TRUE(tracker.startRecording(dir.path(), OutputFormat_Binary));
        tracker.stopRecording();
        ASSERT_EQ(stopped.size(), 1);
        EXPECT_FALSE(stopped.at(0).at(0).toBool());
        EXPECT_TRUE(tracker.savedTrackPaths().isEmpty());
        EXPECT_TRUE(QDir(dir.path()).isEmpty());

        // An empty folder records, but writes nothing.
        ASSERT_TRUE(tracker.startRecording(QString(), OutputFormat_Binary));
        tracker.sampleMouseState();
        EXPECT_EQ(tracker.getTrackData(0)->points.size(), 1);
        tracker.stopRecording();
        EXPECT_FALSE(stopped.at(1).at(0).toBool());

        // Stopped while paused, recorded again while still tracking: times start near 0.
        ASSERT_TRUE(tracker.startRecording(dir.path(), OutputFormat_Binary));
        tracker.pauseRecording();
        QThread::msleep(150);
        tracker.stopRecording();
        QThread::msleep(150);
        ASSERT_TRUE(tracker.startRecording(dir.path(), OutputFormat_Binary));
        tracker.sampleMouseState();
        ASSERT_EQ(tracker.getTrackData(0)->points.size(), 1);
        EXPECT_LT(qint64(tracker.getTrackData(0)->points.first().t), 100);
        EXPECT_FALSE(tracker.startRecording(dir.path(), OutputFormat_Binary)) << "already recording";
        EXPECT_FALSE(tracker.startTracking()) << "already tracking";

    }
    // Destroying the tracker while recording writes the files, then says so in order.
    QStringList order;
    {
        MouseTracker tracker;
        tracker.setSampleInterval(kNeverMs);
        QObject::connect(&tracker, &MouseTracker::trackingStopped, [&] { order << "trackingStopped"; });
        QObject::connect(&tracker, &MouseTracker::recordingStopped, [&](bool ok) { order << (ok ? "saved" : "not saved"); });
        ASSERT_TRUE(tracker.startRecording(dir.path(), OutputFormat_Json));
        moveTo(410, 400);
        tracker.sampleMouseState();
    }
    EXPECT_EQ(order, (QStringList {"trackingStopped", "saved"}));
    EXPECT_TRUE(QFile::exists(dir.filePath("mouse_screen0.mtrack.json")));
}

// Screen changes need a server of their own: a layout with gaps (no monitor covers the
// bottom right of the root window), and monitors that come and go.
TEST(MouseTracker, ScreenChangesOnAPrivateServer)
{
    if (PrivateXServer::onPrivateServer())
        GTEST_SKIP() << "runs the checks below, not itself";
    PrivateXServer server(QSize(3840, 1080));
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.addMonitor("A", QRect(0, 0, 1920, 1080), "screen"));
    ASSERT_TRUE(server.addMonitor("B", QRect(1920, 0, 1280, 720)));
    ASSERT_TRUE(server.addMonitor("C", QRect(3200, 0, 640, 480)));
    QByteArray output;
    const int status = server.runTests("TrackerOnPrivateServer.*", &output);
    EXPECT_EQ(status, 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests")) << output.constData();
}

namespace {

int liveIndex(const QString& name)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i)->name() == name)
            return i;
    }
    return -1;
}

// Counts the button feed's starts and stops in the log.
struct ListenerLog
{
    static inline int running = 0;
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (message.contains(QStringLiteral("事件监听已启用")))
            ++running;
        if (message.contains(QStringLiteral("事件监听已停止")))
            --running;
    }
};

} // namespace

TEST(TrackerOnPrivateServer, RecordingStartsOnNoScreen)
{
    if (!PrivateXServer::onPrivateServer())
        GTEST_SKIP() << "needs the private server's layout";
    QTemporaryDir dir;
    const QtMessageHandler previous = qInstallMessageHandler(ListenerLog::handler);
    moveTo(3500, 900); // below monitors B and C
    {
        MouseTracker tracker;
        tracker.setSampleInterval(kNeverMs);
        StateLog log(tracker);
        QSignalSpy started(&tracker, &MouseTracker::trackingStarted);
        QSignalSpy stopped(&tracker, &MouseTracker::recordingStopped);
        EXPECT_FALSE(tracker.startRecording(dir.filePath("missing"), OutputFormat_Binary));
        EXPECT_EQ(ListenerLog::running, 0) << "a failed start leaves no button listener";
        EXPECT_EQ(started.size(), 0);

        ASSERT_TRUE(tracker.startRecording(dir.path(), OutputFormat_Binary));
        tracker.sampleMouseState();
        ASSERT_EQ(log.states.size(), 1);
        EXPECT_EQ(log.states.at(0).screenIndex, -1);
        EXPECT_EQ(log.states.at(0).globalPos, QPoint(3500, 900));
        EXPECT_EQ(log.states.at(0).screenRect, QRect(0, 0, 0, 0));

        moveTo(100, 200);
        settle();
        tracker.sampleMouseState();
        tracker.stopRecording();
        ASSERT_EQ(stopped.size(), 1);
        EXPECT_TRUE(stopped.at(0).at(0).toBool());
        const int a = liveIndex("A");
        EXPECT_EQ(tracker.savedTrackPaths().keys(), QList<int> {a});
        MouseTrackReader reader;
        const auto track = reader.read(tracker.savedTrackPaths().value(a));
        ASSERT_TRUE(track);
        ASSERT_EQ(track->points.size(), 1);
        EXPECT_EQ(QPoint(track->points.first().x, track->points.first().y), QPoint(100, 200));
        tracker.stopTracking();
    }
    EXPECT_EQ(ListenerLog::running, 0);
    qInstallMessageHandler(previous);
}

TEST(TrackerOnPrivateServer, TracksFollowTheScreenNotItsIndex)
{
    if (!PrivateXServer::onPrivateServer())
        GTEST_SKIP() << "needs the private server's layout";
    QTemporaryDir dir;
    const int startB = liveIndex("B");
    const int startC = liveIndex("C");
    ASSERT_GE(startB, 0);
    ASSERT_GT(startC, startB) << "the test removes B to shift C down";

    MouseTracker tracker;
    tracker.setSampleInterval(kNeverMs);
    QSignalSpy screensChanged(&tracker, &MouseTracker::screensChanged);
    moveTo(3300, 100);
    ASSERT_TRUE(tracker.startRecording(dir.path(), OutputFormat_Binary));
    tracker.sampleMouseState();

    ASSERT_EQ(TestEnvironment::run("xrandr", {"--delmonitor", "B"}), 0);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return liveIndex("B") < 0 && screensChanged.size() >= 1; }, 10000));
    ASSERT_EQ(liveIndex("C"), startC - 1);
    moveTo(3400, 200);
    settle();
    tracker.sampleMouseState();
    EXPECT_EQ(tracker.currentState().screenIndex, startC - 1);

    // A new monitor takes the end of the list: the index C had at the start.
    ASSERT_EQ(TestEnvironment::run("xrandr", {"--setmonitor", "D", "1280/338x600/158+1920+0", "none"}), 0);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return liveIndex("D") >= 0; }, 10000));
    ASSERT_EQ(liveIndex("D"), startC);
    moveTo(2000, 100);
    settle();
    tracker.sampleMouseState();
    tracker.stopRecording();

    const QMap<int, QString> paths = tracker.savedTrackPaths();
    ASSERT_EQ(paths.size(), 2) << "C and D; B and A saw no point";
    const int indexD = paths.lastKey();
    EXPECT_EQ(paths.firstKey(), startC);
    EXPECT_NE(indexD, startB);
    EXPECT_NE(indexD, startC);
    MouseTrackReader reader;
    const auto c = reader.read(paths.value(startC));
    const auto d = reader.read(paths.value(indexD));
    ASSERT_TRUE(c && d);
    EXPECT_EQ(QRect(c->header.x, c->header.y, c->header.width, c->header.height), QRect(3200, 0, 640, 480));
    ASSERT_EQ(c->points.size(), 2) << "C's points stay in C's track after B went away";
    EXPECT_EQ(QPoint(c->points.at(1).x, c->points.at(1).y), QPoint(200, 200));
    EXPECT_EQ(QRect(d->header.x, d->header.y, d->header.width, d->header.height), QRect(1920, 0, 1280, 600));
    ASSERT_EQ(d->points.size(), 1);
    EXPECT_EQ(QPoint(d->points.at(0).x, d->points.at(0).y), QPoint(80, 100));
}
