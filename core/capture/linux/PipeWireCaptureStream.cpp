/*
 * Brings up a PipeWire stream and hands its pictures on at a steady rate. PipeWire's callbacks
 * only store the newest picture or the first failure under m_mutex; the paced thread's tick picks
 * them up and calls the handlers. start builds connection, node watch and video stream, and waits
 * until pictures flow before it starts that thread. stop ends the thread first and then takes the
 * rest down, once.
 */
#include "capture/linux/PipeWireCaptureStream.h"

#include "capture/PacedCaptureThread.h"
#include "capture/StreamCursor.h"
#include "capture/WallClock.h"
#include "capture/linux/PipeWireConnection.h"
#include "capture/linux/PipeWireNodeWatch.h"
#include "capture/linux/PipeWireVideoStream.h"

#include <QDebug>

#include <algorithm>

#include <unistd.h>
#include <utility>

PipeWireCaptureStream::PipeWireCaptureStream(PortalStream stream, int fps, std::function<void()> released)
    : m_portal(std::move(stream))
    , m_fps(fps)
    , m_released(std::move(released))
    , m_thread(std::make_unique<PacedCaptureThread>(QStringLiteral("PipeWireCapture")))
    , m_gridFps(std::max(1, fps))
{
}

PipeWireCaptureStream::~PipeWireCaptureStream()
{
    stop();
    m_thread.reset();
}

// Works for one run only: the fd is given away here or closed by tearDown, so a start after stop
// finds none. After a failure, what was built stays until stop or the destructor clears it.
bool PipeWireCaptureStream::start(const Handlers& handlers, CaptureStreamError* error)
{
    if (m_portal.pipewireFd < 0) {
        *error = {CaptureStreamError::ContentUnavailable, QStringLiteral("没有 PipeWire 连接")};
        return false;
    }
    m_handlers = handlers;
    QString text;
    m_connection = std::make_unique<PipeWireConnection>(QStringLiteral("PipeWireLoop"));
    // The exchange hands the fd to the connection and leaves -1 behind, so that tearDown does not
    // close it a second time.
    if (!m_connection->connect(std::exchange(m_portal.pipewireFd, -1), &text)) {
        *error = {CaptureStreamError::ContentUnavailable, text};
        return false;
    }
    const quint32 node = m_portal.nodeId;
    // Held until start returns, so handlers, node watch and video stream are set up under one
    // lock.
    PipeWireConnection::Locker lock(*m_connection);
    m_connection->setLostHandler([this](const QString& reason) {
        failFromPipeWire(QStringLiteral("与 PipeWire 的连接已断开: %1").arg(reason));
    });
    m_nodeWatch = std::make_unique<PipeWireNodeWatch>(*m_connection, node, [this, node] {
        failFromPipeWire(QStringLiteral("PipeWire 节点 %1 已消失").arg(node));
    });
    PipeWireVideoStream::Callbacks callbacks;
    callbacks.picture = [this](PixelBufferRef picture) {
        std::lock_guard guard(m_mutex);
        m_latest = std::move(picture);
    };
    callbacks.failed = [this](const QString& reason) { failFromPipeWire(reason); };
    m_video = std::make_unique<PipeWireVideoStream>(*m_connection, m_portal, m_fps, std::move(callbacks));
    if (!m_nodeWatch->start() || !m_video->connect(&text)) {
        *error = {CaptureStreamError::StartFailed, text.isEmpty() ? QStringLiteral("无法读取 PipeWire 注册表") : text};
        return false;
    }
    // The round trip lets the registry's answers arrive; asked before that, isPresent could miss a
    // node that exists.
    if (!m_connection->roundTrip(kStartTimeoutMs)) {
        *error = {CaptureStreamError::ContentUnavailable, QStringLiteral("PipeWire 无应答")};
        return false;
    }
    if (!m_nodeWatch->isPresent()) {
        *error = {CaptureStreamError::DisplayUnavailable, QStringLiteral("未找到 PipeWire 节点 %1").arg(node)};
        return false;
    }
    if (!awaitPictures(error))
        return false;
    StreamCursor::setSource(m_portal.cursorAsMetadata ? StreamCursor::Source::StreamMetadata
                                                      : StreamCursor::Source::InPicture);
    // Tells tearDown to reset the cursor source; a stream that failed earlier leaves it alone.
    m_cursorSourceSet = true;
    qInfo().noquote() << QStringLiteral("[Screen][Wayland] PipeWire 捕获已开始 (node=%1, %2 fps, 光标%3)")
                             .arg(node)
                             .arg(m_fps)
                             .arg(m_portal.cursorAsMetadata ? QStringLiteral("随流元数据") : QStringLiteral("在画面中"));
    {
        std::lock_guard guard(m_gridMutex);
        m_gridOrigin = std::chrono::steady_clock::now();
    }
    m_thread->start(m_fps, [this] { return tick(); });
    return true;
}

// Runs under the connection lock that start holds. The two waits share one limit: the second gets
// kStartTimeoutMs less the grace time, so that together they last the time named in the messages.
bool PipeWireCaptureStream::awaitPictures(CaptureStreamError* error)
{
    const quint32 node = m_portal.nodeId;
    const auto failure = [this] {
        std::lock_guard guard(m_mutex);
        return m_failure;
    };
    // Up once pictures flow: one the node sends before would be lost in the graph. A producer
    // that agreed no format in a while offers nothing readable without the graphics driver.
    const auto flowing = [&] { return (m_video->hasFormat() && m_video->isStreaming()) || failure(); };
    if (!m_connection->waitUntil([&] { return m_video->hasFormat() || failure(); }, kSharedMemoryGraceMs))
        m_video->offerImportedLayouts();
    if (!m_connection->waitUntil(flowing, kStartTimeoutMs - kSharedMemoryGraceMs)) {
        *error = {CaptureStreamError::StartFailed, m_video->hasFormat()
                      ? QStringLiteral("PipeWire 节点 %1 在 %2 ms 内未开始传送画面").arg(node).arg(kStartTimeoutMs)
                      : QStringLiteral("PipeWire 节点 %1 在 %2 ms 内未协商出视频格式").arg(node).arg(kStartTimeoutMs)};
        return false;
    }
    // The wait also ends on a failure, so its success alone does not mean that pictures flow.
    if (const std::optional<QString> reason = failure()) {
        // A link the graph could not make ends the stream before any format: that is the reason.
        *error = {CaptureStreamError::StartFailed,
                  m_video->hasFormat() ? QStringLiteral("PipeWire 节点 %1: %2").arg(node).arg(*reason)
                                       : QStringLiteral("PipeWire 节点 %1 未协商出可读的视频格式: %2").arg(node).arg(*reason)};
        return false;
    }
    return true;
}

// The thread is stopped on each call, the teardown runs only on the first. In this order no tick
// is left that could use what tearDown destroys.
void PipeWireCaptureStream::stop()
{
    m_thread->stop();
    if (m_tornDown.exchange(true))
        return;
    tearDown();
}

void PipeWireCaptureStream::setFrameRate(int fps)
{
    {
        std::lock_guard guard(m_gridMutex);
        // Without an origin of its own, a new rate starts its grid now.
        if (!m_aligned)
            m_gridOrigin = std::chrono::steady_clock::now();
        // Never below 1, because slotStampMs divides by it.
        m_gridFps = std::max(1, fps);
    }
    m_thread->setFps(fps);
}

void PipeWireCaptureStream::alignFrames(std::chrono::steady_clock::time_point origin)
{
    {
        std::lock_guard guard(m_gridMutex);
        m_gridOrigin = origin;
        m_aligned = true;
    }
    m_thread->alignTo(origin);
}

bool PipeWireCaptureStream::isStreamThread() const
{
    return m_thread->isCurrent();
}

bool PipeWireCaptureStream::tick()
{
    std::optional<QString> failure;
    PixelBufferRef picture;
    {
        // Both are copied out under the lock and the handlers called without it, so a slow handler
        // does not hold up PipeWire's picture callback.
        std::lock_guard guard(m_mutex);
        failure = m_failure;
        picture = m_latest;
    }
    if (failure) {
        if (m_handlers.failed)
            m_handlers.failed(*failure);
        return false;
    }
    // The newest picture again and again until the compositor sends another: a still screen
    // keeps the rate, and the stamp is the grid's.
    if (picture && m_handlers.frame)
        m_handlers.frame(std::move(picture), slotStampMs());
    return true;
}

// Gives the wall-clock time of the grid point this tick belongs to, not of the moment the thread
// woke. At 50 fps a tick 47 ms after the origin belongs to the slot at 40 ms, so 7 ms are taken
// off the wall clock. Before the origin the current time is used as it is.
qint64 PipeWireCaptureStream::slotStampMs()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    const qint64 wallUsec = WallClock::nowUsec();
    Clock::time_point slot = now;
    {
        std::lock_guard guard(m_gridMutex);
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / m_gridFps));
        // The thread wakes at or after its slot: the slot is the last grid point up to now.
        if (now >= m_gridOrigin)
            slot = m_gridOrigin + ((now - m_gridOrigin) / period) * period;
    }
    const qint64 lateUsec = std::chrono::duration_cast<std::chrono::microseconds>(now - slot).count();
    // Adding 500 rounds microseconds to the nearest millisecond.
    return (wallUsec - lateUsec + 500) / 1000;
}

// Keeps the first reason, since later ones are often its consequences, and wakes the connection so
// that a waiting start notices. The failed handler is not called here but from tick.
void PipeWireCaptureStream::failFromPipeWire(const QString& why)
{
    {
        std::lock_guard guard(m_mutex);
        if (!m_failure)
            m_failure = why;
    }
    m_connection->wake();
}

void PipeWireCaptureStream::tearDown()
{
    if (m_connection) {
        {
            // The objects that call back into this one go first, under the lock, because
            // failFromPipeWire uses m_connection and must not run once that is gone.
            PipeWireConnection::Locker lock(*m_connection);
            m_video.reset();
            m_nodeWatch.reset();
            m_connection->setLostHandler(nullptr);
        }
        m_connection->disconnect();
        m_connection.reset();
    }
    // Still open only if start never passed it to a connection.
    if (m_portal.pipewireFd >= 0)
        ::close(std::exchange(m_portal.pipewireFd, -1));
    {
        std::lock_guard guard(m_mutex);
        m_latest.reset();
    }
    if (m_cursorSourceSet)
        StreamCursor::reset();
    // Comes last, when the connection is closed and the cursor source reset.
    if (std::function<void()> released = std::move(m_released))
        released();
}
