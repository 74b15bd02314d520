// The display capture's start, refresh and stop logic over a fake stream whose start and
// stop can be held back, so time-outs, late results and races are played out on purpose.
#include "capture/CaptureExclusionRegistry.h"
#include "capture/CaptureStreamFactory.h"
#include "capture/PixelFrameData.h"
#include "TestEnvironment.h"
#include "capture/linux/X11ScreenCapture.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {
// A door that callers wait at while it is shut.
class Gate
{
public:
    // Needs no notification, because waiting callers are only interested in the gate opening.
    void shut()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    // Good for one call per gate: assigning to m_opener while it still holds a thread that was not
    // joined would end the program.
    void openLater(int ms)
    {
        m_opener = std::thread([this, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            open();
        });
    }
    // The count changes only under the lock, and the lock is given up only while a caller really
    // waits. Someone walking through an open gate is therefore never seen by waiting(), and a
    // count of 1 means a thread is held or just being let go.
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.wait(lock, [this] { return m_open; });
        --m_waiting;
    }
    int waiting()
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }
    // Opens first so that no caller stays stuck, then joins the opener, which still uses this
    // object.
    ~Gate()
    {
        open();
        if (m_opener.joinable())
            m_opener.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
    int m_waiting = 0;
    std::thread m_opener;
};

class FakeFactory;

// A stream without a picture source or a thread. Its life is counted in the factory, where the
// numbers remain readable after the stream is gone.
class FakeStream : public CaptureStream
{
public:
    explicit FakeStream(FakeFactory& factory);
    ~FakeStream() override;
    bool start(const Handlers& handlers, CaptureStreamError* error) override;
    void stop() override;
    // The fake has no thread of its own, so no caller can be on it.
    bool isStreamThread() const override { return false; }
    void setFrameRate(int fps) override { frameRate = fps; }
    void alignFrames(std::chrono::steady_clock::time_point origin) override;

    // Filled by a successful start. The tests call frame and failed through it to play the part of
    // the stream.
    Handlers handlers;
    int frameRate = 0;
    std::optional<std::chrono::steady_clock::time_point> alignedTo;

private:
    FakeFactory& m_factory;
    bool m_stopped = false;
};

class FakeFactory : public CaptureStreamFactory
{
public:
    std::unique_ptr<CaptureStream> createDisplayStream(const DisplayStreamRequest& request) override
    {
        lastRequest = request;
        // Counted even if the stream later fails to start, so created equal to destroyed means
        // that no stream is left over.
        ++created;
        return std::make_unique<FakeStream>(*this);
    }
    std::optional<QRect> windowGeometry(quint32 windowId, CaptureStreamError* error) override
    {
        // Window 7 is the only one that exists. Its odd width shows whether the size is passed on
        // unrounded.
        if (windowId == 7)
            return QRect(100, 100, 801, 600);
        *error = {CaptureStreamError::WindowUnavailable, QStringLiteral("gone")};
        return std::nullopt;
    }
    std::unique_ptr<CaptureStream> createWindowStream(const WindowStreamRequest& request) override
    {
        lastWindowRequest = request;
        ++created;
        return std::make_unique<FakeStream>(*this);
    }

    // The pointer is good only as long as the capture keeps that stream: a refresh or a stop
    // destroys it.
    FakeStream* running()
    {
        std::lock_guard lock(mutex);
        return latest;
    }
    // The grid origin the running stream was given (the workers give it).
    std::optional<std::chrono::steady_clock::time_point> runningAlignment()
    {
        std::lock_guard lock(mutex);
        return latest ? latest->alignedTo : std::nullopt;
    }

    Gate startGate;
    Gate stopGate;
    // How many of the next starts are to fail. Each failing start takes one off.
    std::atomic<int> failingStarts{0};
    std::atomic<int> created{0};
    std::atomic<int> started{0};
    std::atomic<int> stopped{0};
    std::atomic<int> destroyed{0};
    DisplayStreamRequest lastRequest;
    WindowStreamRequest lastWindowRequest;
    std::mutex mutex;
    // The stream that last started successfully, or null once it is destroyed. Guarded by mutex,
    // because workers set it while the tests read it.
    FakeStream* latest = nullptr;
};

FakeStream::FakeStream(FakeFactory& factory)
    : m_factory(factory)
{
}

FakeStream::~FakeStream()
{
    // Runs before the lock is taken, since it may wait at the stop gate. Holding the mutex there
    // would block running() for as long as the gate is shut.
    stop();
    std::lock_guard lock(m_factory.mutex);
    // A newer stream may have taken this place already, and the end of an older one must not erase
    // it.
    if (m_factory.latest == this)
        m_factory.latest = nullptr;
    ++m_factory.destroyed;
}

bool FakeStream::start(const Handlers& h, CaptureStreamError* error)
{
    // The gate comes before the choice between failure and success, so a failure can be held back
    // just like a success.
    m_factory.startGate.pass();
    if (m_factory.failingStarts > 0) {
        --m_factory.failingStarts;
        *error = {CaptureStreamError::StartFailed, QStringLiteral("nope")};
        return false;
    }
    // Stored before the stream is published through latest, so whoever gets it from running()
    // finds the handlers in place.
    handlers = h;
    ++m_factory.started;
    std::lock_guard lock(m_factory.mutex);
    m_factory.latest = this;
    return true;
}

void FakeStream::alignFrames(std::chrono::steady_clock::time_point origin)
{
    // The origin can come from a worker thread, so it is written under the lock that
    // runningAlignment() reads it with.
    std::lock_guard lock(m_factory.mutex);
    alignedTo = origin;
}

void FakeStream::stop()
{
    // An explicit stop is followed by another from the destructor. Only the first passes the gate
    // and counts, so stopped goes up once per stream.
    if (m_stopped)
        return;
    m_stopped = true;
    m_factory.stopGate.pass();
    ++m_factory.stopped;
}

// Short enough for tests that wait them out: a display start gives up after 300 + 300 = 600 ms.
X11ScreenCapture::Timeouts shortTimeouts()
{
    X11ScreenCapture::Timeouts timeouts;
    timeouts.startMs = 300;
    timeouts.startGraceMs = 300;
    timeouts.windowStartMs = 300;
    timeouts.windowStartGraceMs = 300;
    return timeouts;
}

// The order of the members matters: the capture needs the factory, and the spies need the capture.
// The spies stay readable after a test resets capture, so signals sent during its destruction can
// be counted too.
struct Fixture
{
    std::shared_ptr<FakeFactory> factory = std::make_shared<FakeFactory>();
    std::unique_ptr<X11ScreenCapture> capture = std::make_unique<X11ScreenCapture>(factory, shortTimeouts());
    QSignalSpy failed{capture.get(), &ScreenCapture::captureFailed};
    QSignalSpy stopped{capture.get(), &ScreenCapture::captureStopped};

    // Empty if nothing failed, which lets a successful case be compared with an empty expected
    // text.
    QString lastFailure() const { return failed.isEmpty() ? QString() : failed.last().at(0).toString(); }
};
}

TEST(ScreenCaptureStateMachine, StartWaitsThenAGraceThenGivesUp)
{
    struct Case {
        const char* name;
        int releaseAfterMs; // when the stream comes up, -1 never within the test's waits
        int failingStarts;
        bool expectStarted;
        QString expectFailure;
    };
    // The first wait ends at 300 ms and the grace at 600 ms. A release at 450 ms falls into the
    // grace, where the worker's result still counts, whether good or bad. A release at 900 ms
    // comes after the caller has left with a time-out.
    const Case cases[] = {
        {"in time", 0, 0, true, QString()},
        {"after the first wait", 450, 0, true, QString()},
        {"fails after the first wait", 450, 1, false, QStringLiteral("启动屏幕捕获失败: nope")},
        {"after both waits", 900, 0, false, QStringLiteral("启动屏幕捕获超时")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.factory->failingStarts = c.failingStarts;
        // With 0 the gate is left open and the stream comes up at once.
        if (c.releaseAfterMs > 0) {
            f.factory->startGate.shut();
            f.factory->startGate.openLater(c.releaseAfterMs);
        }
        EXPECT_EQ(f.capture->start(0, QRect(), QStringLiteral("layer_1")), c.expectStarted);
        EXPECT_EQ(f.capture->isCapturing(), c.expectStarted);
        EXPECT_EQ(f.lastFailure(), c.expectFailure);
        EXPECT_LE(f.failed.count(), 1);
        if (!c.expectStarted && c.releaseAfterMs > 0) {
            // The worker finishes after the caller gave up: its stream is let go, the
            // capture stays idle and no further signal comes.
            ASSERT_TRUE(TestEnvironment::waitFor([&] { return f.factory->destroyed == f.factory->created; }, 3000));
            EXPECT_FALSE(f.capture->isCapturing());
            EXPECT_EQ(f.failed.count(), 1);
        }
        // Destroying a running capture stops it and says so once. One that never came up ends
        // without a stop signal.
        f.capture.reset();
        EXPECT_EQ(f.factory->destroyed.load(), f.factory->created.load());
        EXPECT_EQ(f.stopped.count(), c.expectStarted ? 1 : 0);
    }
}

TEST(ScreenCaptureStateMachine, DestructionWaitsForAWorkerStillStarting)
{
    Fixture f;
    // Nobody opens the gate during the start, so both waits run out while the worker still sits in
    // the stream's start.
    f.factory->startGate.shut();
    EXPECT_FALSE(f.capture->start(1, QRect(), QStringLiteral("layer_1")));
    EXPECT_EQ(f.lastFailure(), QStringLiteral("启动屏幕捕获超时"));
    f.factory->startGate.openLater(200);
    f.capture.reset(); // returns only once the late worker is done with the shared state
    // The late worker did bring its stream up, and that stream was gone again before the
    // destructor returned.
    EXPECT_EQ(f.factory->started.load(), 1);
    EXPECT_EQ(f.factory->destroyed.load(), 1);
}

TEST(ScreenCaptureStateMachine, RegistryChangesRebuildTheStreamOnceOrTwice)
{
    Fixture f;
    // A rate of 0 is raised to 1 before it reaches the stream request.
    f.capture->setCaptureFps(0);
    ASSERT_TRUE(f.capture->start(0, QRect(), QStringLiteral("layer_1")));
    EXPECT_EQ(f.factory->lastRequest.fps, 1);
    EXPECT_TRUE(f.factory->lastRequest.excludedWindows.isEmpty());
    // Three changes in a row must not cost three rebuilds. Those that arrive before a rebuild
    // reads the registry share it, and later ones need one more.
    for (quint32 id : {901u, 902u, 903u})
        CaptureExclusionRegistry::addWindow(id);
    QTest::qWait(400);
    // The first stream came from start and is not a rebuild.
    const int rebuilt = f.factory->created - 1;
    EXPECT_GE(rebuilt, 1);
    EXPECT_LE(rebuilt, 2);
    // However many rebuilds it took, the last request has to hold all three windows.
    EXPECT_EQ(f.factory->lastRequest.excludedWindows, QSet<quint32>({901u, 902u, 903u}));
    EXPECT_TRUE(f.capture->isCapturing());
    EXPECT_EQ(f.failed.count(), 0);
    // Each rebuild ends one older stream and the newest is still running: with 2 rebuilds, 3 were
    // created and 2 destroyed.
    EXPECT_EQ(f.factory->destroyed.load(), rebuilt);

    f.capture->stop();
    EXPECT_EQ(f.stopped.count(), 1);
    // Idle: changes do nothing.
    const int before = f.factory->created;
    // The registry is shared by the whole process. Entries left behind would show up in the stream
    // requests of other tests.
    for (quint32 id : {901u, 902u, 903u})
        CaptureExclusionRegistry::removeWindow(id);
    QTest::qWait(200);
    EXPECT_EQ(f.factory->created.load(), before);
}

TEST(ScreenCaptureStateMachine, StopDuringARefreshWaitsAndStopsOnce)
{
    Fixture f;
    ASSERT_TRUE(f.capture->start(0, QRect(), QStringLiteral("layer_1")));
    // The refresh worker gets stuck stopping the old stream.
    f.factory->stopGate.shut();
    CaptureExclusionRegistry::addWindow(911);
    // Makes sure that the refresh has really begun and is held in the old stream's stop before the
    // test calls stop itself.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return f.factory->stopGate.waiting() == 1; }, 3000));
    f.factory->stopGate.openLater(300);
    // Has to wait for the worker, which is held for another 300 ms or so, and returns with the
    // capture idle.
    f.capture->stop();
    EXPECT_EQ(f.stopped.count(), 1);
    EXPECT_FALSE(f.capture->isCapturing());
    // Leaves time for an unwanted restart or a second signal to show up before the counts are
    // checked.
    QTest::qWait(200);
    EXPECT_EQ(f.factory->created.load(), 1) << "a refresh that lost to a stop must not restart";
    EXPECT_EQ(f.factory->destroyed.load(), 1);
    EXPECT_EQ(f.stopped.count(), 1);
    EXPECT_EQ(f.failed.count(), 0);
    CaptureExclusionRegistry::removeWindow(911);
}

TEST(ScreenCaptureStateMachine, FailuresOfARunningCapture)
{
    {
        SCOPED_TRACE("the stream ends by itself");
        Fixture f;
        ASSERT_TRUE(f.capture->start(0, QRect(), QStringLiteral("layer_1")));
        FakeStream* stream = f.factory->running();
        ASSERT_TRUE(stream);
        // The failure is reported from a foreign thread, as a real stream would do it. The signal
        // is then awaited in the event loop, because the join alone does not deliver it.
        std::thread([stream] { stream->handlers.failed(QStringLiteral("boom")); }).join();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return f.failed.count() == 1; }, 3000));
        EXPECT_EQ(f.lastFailure(), QStringLiteral("X11 stream error: boom"));
        EXPECT_FALSE(f.capture->isCapturing());
        // The capture has already ended with a failure, so this stop has nothing to do. A run ends
        // with either captureFailed or captureStopped, not with both.
        f.capture->stop();
        QTest::qWait(100);
        EXPECT_EQ(f.stopped.count(), 0);
        EXPECT_EQ(f.failed.count(), 1);
    }
    {
        SCOPED_TRACE("a refresh cannot bring the stream back");
        Fixture f;
        ASSERT_TRUE(f.capture->start(0, QRect(), QStringLiteral("layer_1")));
        // Set after the first start has succeeded, so it is the rebuild that fails.
        f.factory->failingStarts = 1;
        CaptureExclusionRegistry::addWindow(921);
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return f.failed.count() == 1; }, 3000));
        EXPECT_EQ(f.lastFailure(), QStringLiteral("启动屏幕捕获失败: nope"));
        EXPECT_FALSE(f.capture->isCapturing());
        EXPECT_EQ(f.stopped.count(), 0);
        CaptureExclusionRegistry::removeWindow(921);
    }
}

// A recording sets its own rate on a capture that already runs: the running stream takes it,
// and is not brought up again.
TEST(ScreenCaptureStateMachine, RunningStreamTakesANewRate)
{
    Fixture f;
    f.capture->setCaptureFps(60);
    ASSERT_TRUE(f.capture->start(0, QRect(), QStringLiteral("layer_1")));
    EXPECT_EQ(f.factory->lastRequest.fps, 60);
    f.capture->setCaptureFps(30);
    ASSERT_TRUE(f.factory->running());
    // Read straight after the call: the new rate has reached the stream by the time setCaptureFps
    // returns.
    EXPECT_EQ(f.factory->running()->frameRate, 30);
    EXPECT_EQ(f.factory->created, 1);
}

// A recording puts the frames on its clock's grid: the running stream is phased to it, and so
// is a stream brought up again later (the registry rebuilds display streams).
TEST(ScreenCaptureStateMachine, StreamsTakeTheRecordingsFrameGrid)
{
    Fixture f;
    ASSERT_TRUE(f.capture->start(0, QRect(), QStringLiteral("layer_1")));
    ASSERT_TRUE(f.factory->running());
    // Without a recording there is no grid, and the stream is left to its own phase.
    EXPECT_FALSE(f.factory->runningAlignment());
    const auto origin = std::chrono::steady_clock::now() - std::chrono::milliseconds(1234);
    f.capture->alignFrameGrid(origin);
    // The exact time point is passed on, not a rounded one, and it has arrived when alignFrameGrid
    // returns.
    EXPECT_EQ(f.factory->runningAlignment(), origin);
    CaptureExclusionRegistry::addWindow(931);
    // Both conditions are needed. The old stream already has this origin, so only the count proves
    // that a new one exists. The new one is created before it is started and aligned, so the count
    // alone would be too early.
    EXPECT_TRUE(TestEnvironment::waitFor(
        [&] { return f.factory->created >= 2 && f.factory->runningAlignment() == origin; }, 3000));
    CaptureExclusionRegistry::removeWindow(931);
}

TEST(ScreenCaptureStateMachine, FramesOnlyWhileSomeoneTakesThem)
{
    Fixture f;
    // Screen 1 is the second one, so this test needs a display with at least two screens.
    ASSERT_TRUE(f.capture->start(1, QRect(), QStringLiteral("layer_4")));
    FakeStream* stream = f.factory->running();
    ASSERT_TRUE(stream);
    PixelBufferRef buffer = PixelBufferRef::adopt(PixelBuffer::create(PixelBuffer::Format::BGRA8, 64, 32));
    // Nobody connected: no frame is made, so none is leaked.
    stream->handlers.frame(buffer, 1000);
    EXPECT_EQ(buffer->referenceCount(), 1);

    FrameData* received = nullptr;
    // The direct connection runs the slot inside the handler call, so received is set when that
    // call returns. The slot does not delete the frame, which leaves that to the test.
    QObject::connect(f.capture.get(), &ScreenCapture::frameCaptured, f.capture.get(),
                     [&](FrameData* frame) { received = frame; }, Qt::DirectConnection);
    stream->handlers.frame(buffer, 123456);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->timestampMs(), 123456) << "stamped when the picture was taken";
    EXPECT_EQ(received->size(), QSize(64, 32));
    EXPECT_EQ(received->layerId(), QStringLiteral("layer_4"));
    EXPECT_EQ(received->geometry(), QGuiApplication::screens().at(1)->geometry());
    EXPECT_EQ(received->parent(), nullptr);
    // One reference is the test's own and the other belongs to the frame, which shares the pixels
    // instead of copying them.
    EXPECT_EQ(buffer->referenceCount(), 2);
    delete received;
    EXPECT_EQ(buffer->referenceCount(), 1);

    f.capture->stop();
    received = nullptr;
    // The stop has destroyed the stream, so the old pointer must not be used again.
    stream = nullptr;
    EXPECT_EQ(f.factory->running(), nullptr);
}

TEST(ScreenCaptureStateMachine, WindowStartChoosesTheScreenAndSize)
{
    Fixture f;
    // Window 8 is unknown to the factory, so the start fails at the geometry query and no stream
    // is created. The single creation counted further down confirms it.
    EXPECT_FALSE(f.capture->startWindow(8, QStringLiteral("layer_1")));
    EXPECT_TRUE(f.lastFailure().startsWith(QStringLiteral("未在 X11 可共享窗口列表中找到目标窗口(id=8)")));
    // Only the low 32 bits of the id are used: 0x100000007 becomes 7, the window that the factory
    // knows.
    ASSERT_TRUE(f.capture->startWindow(qint64(0x100000007LL), QStringLiteral("layer_1")));
    EXPECT_EQ(f.factory->lastWindowRequest.windowId, 7u);
    EXPECT_EQ(f.factory->lastWindowRequest.outputSize, QSize(801, 600));
    // The window lies at 100, 100, which picks the first screen.
    EXPECT_EQ(f.capture->screenIndex(), 0);
    // No observer: registry changes leave a window capture alone.
    CaptureExclusionRegistry::addWindow(931);
    QTest::qWait(150);
    EXPECT_EQ(f.factory->created.load(), 1);
    CaptureExclusionRegistry::removeWindow(931);
    f.capture->stop();
    EXPECT_EQ(f.stopped.count(), 1);
}
