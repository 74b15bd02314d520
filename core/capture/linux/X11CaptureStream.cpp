/*
 * Runs a capture source on a paced thread and hands its frames on. start opens the connection,
 * builds the painter and the pool on it and prepares the source before the thread starts; from
 * then on each tick takes a free frame, has the source draw its stale parts, completes it and
 * calls the frame handler. The handlers are called from tick, which returns false once the
 * connection or the source has failed.
 */
#include "capture/linux/X11CaptureStream.h"

#include "capture/PacedCaptureThread.h"
#include "capture/WallClock.h"
#include "capture/linux/X11FrameSource.h"
#include "capture/linux/XRenderPainter.h"
#include "capture/linux/XcbConnection.h"
#include "capture/linux/XcbShmFramePool.h"

#include <QDebug>

X11CaptureStream::X11CaptureStream(const QString& threadName, int fps, const QSize& outputSize,
                                   std::unique_ptr<X11FrameSource> source, bool allowSharedPixmaps)
    : m_fps(fps)
    , m_outputSize(outputSize)
    , m_allowSharedPixmaps(allowSharedPixmaps)
    , m_source(std::move(source))
    , m_thread(std::make_unique<PacedCaptureThread>(threadName))
{
}

X11CaptureStream::~X11CaptureStream()
{
    stop();
    // The thread goes before everything else, because tick uses all the rest.
    m_thread.reset();
    // The source's pictures and the pool's pixmaps go before the painter and the connection.
    m_source.reset();
    m_pool.reset();
    m_painter.reset();
}

bool X11CaptureStream::start(const Handlers& handlers, CaptureStreamError* error)
{
    QString text;
    m_connection = XcbConnection::open(&text);
    if (!m_connection) {
        *error = {CaptureStreamError::ContentUnavailable, text};
        return false;
    }
    m_painter = XRenderPainter::create(m_connection, &text);
    if (m_painter)
        m_pool = XcbShmFramePool::create(m_connection, *m_painter, m_outputSize, kMaxFramesInFlight,
                                         m_allowSharedPixmaps, &text);
    if (!m_painter || !m_pool) {
        *error = {CaptureStreamError::StartFailed, text};
        return false;
    }
    if (!m_source->prepare(m_connection, *m_painter, error))
        return false;
    if (!m_connection->sync()) {
        *error = {CaptureStreamError::ContentUnavailable, QStringLiteral("connection to the X server lost")};
        return false;
    }
    // Set before the thread starts, since tick reads the handlers without a lock.
    m_handlers = handlers;
    m_thread->start(m_fps, [this] { return tick(); });
    return true;
}

void X11CaptureStream::stop()
{
    m_thread->stop();
}

void X11CaptureStream::setFrameRate(int fps)
{
    m_thread->setFps(fps);
}

void X11CaptureStream::alignFrames(std::chrono::steady_clock::time_point origin)
{
    m_thread->alignTo(origin);
}

bool X11CaptureStream::isStreamThread() const
{
    return m_thread->isCurrent();
}

bool X11CaptureStream::usesSharedPixmaps() const
{
    return m_pool && m_pool->usesSharedPixmaps();
}

bool X11CaptureStream::tick()
{
    m_connection->discardEvents();
    XcbShmFramePool::Frame* frame = m_pool->acquire();
    // No frame is free. Leaving before takeChanges keeps the changes for a later tick, and the
    // warning is logged once per stream.
    if (!frame) {
        if (!m_warnedBusy)
            qWarning() << "[Screen][X11] 帧缓冲均被占用，跳过帧 (in flight:" << m_pool->frameCount() << ")";
        m_warnedBusy = true;
        return true;
    }
    // Asked before drawing, so that what is drawn on screen in between is drawn again next time.
    const std::optional<QRegion> changes = m_source->takeChanges();
    // No answer about the changes counts as everything changed, at the cost of one full drawing.
    m_pool->markChanged(changes ? *changes : QRegion(QRect(QPoint(0, 0), m_outputSize)));
    // The server reads the screen when it comes to the request, some time between its sending
    // and the reply (later on a busy server): the picture is placed half way.
    const qint64 sentUsec = WallClock::nowUsec();
    QString text;
    const X11FrameSource::DrawResult result = m_source->draw(m_pool->target(*frame), m_pool->stale(*frame), &text);
    // complete is asked about a frame only after it was drawn, and only a completed one is marked
    // as drawn, so that a frame the server did not finish is not taken for up to date.
    const bool delivered = result == X11FrameSource::DrawResult::Drawn && m_pool->complete(*frame);
    if (delivered)
        m_pool->markDrawn(*frame);
    // Half the sum of two microsecond times, in milliseconds and rounded: 5,000,000 and 5,009,000
    // have their middle at 5004.5 ms and give 5005.
    const qint64 capturedAtMs = (sentUsec + WallClock::nowUsec() + 1000) / 2000;
    if (m_connection->hasError() || result == X11FrameSource::DrawResult::Failed) {
        if (m_handlers.failed)
            m_handlers.failed(m_connection->hasError() ? QStringLiteral("connection to the X server lost") : text);
        return false;
    }
    // Nothing delivered without an error is not a failure: this tick passes without a frame and
    // the stream goes on.
    if (delivered && m_handlers.frame)
        m_handlers.frame(PixelBufferRef(frame->buffer), capturedAtMs);
    return true;
}
