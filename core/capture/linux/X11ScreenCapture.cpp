/*
 * Runs a screen or window stream on behalf of a QObject and turns its buffers into frame signals.
 * A start launches a worker that brings the stream up under the state's main lock, while the
 * caller waits on a ticket for the result. Each stream has an id, and its frames and failures
 * count just while that id is the active one, so a stream can be replaced without its late
 * callbacks doing harm. A registry change leads through two queued slots to a worker that stops
 * the old display stream and starts a new one. Signals are emitted without the main lock held.
 */
#include "capture/linux/X11ScreenCapture.h"

#include "capture/CaptureExclusionRegistry.h"
#include "capture/CaptureGeometry.h"
#include "capture/CaptureStartTicket.h"
#include "capture/CaptureStreamFactory.h"
#include "capture/PixelFrameData.h"
#include "capture/ScreenSnapshot.h"
#include "capture/linux/X11CaptureStreamFactory.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaMethod>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
const QString kAlreadyRunning = QStringLiteral("屏幕捕获已在运行中");

// Lets a registry observer reach the capture until the capture unregisters it; the lock
// keeps an observer that is already running from outliving the capture.
struct ObserverToken
{
    std::mutex mutex;
    QObject* target = nullptr;
};

QString orUnknown(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("unknown") : text;
}
}

// Everything the workers and the stream handlers touch, shared with them so none of them
// depends on the QObject's lifetime for its own state. The QObject waits for every worker
// in its destructor and stops its stream first, so `capture` is valid wherever it is used.
class X11ScreenCapture::State : public std::enable_shared_from_this<State>
{
public:
    State(X11ScreenCapture* owner, std::shared_ptr<CaptureStreamFactory> streamFactory, const Timeouts& limits)
        : capture(owner)
        , factory(std::move(streamFactory))
        , timeouts(limits)
        , executablePath(QCoreApplication::applicationFilePath())
    {
    }

    X11ScreenCapture* const capture;
    const std::shared_ptr<CaptureStreamFactory> factory;
    const Timeouts timeouts;
    const QString executablePath;

    // Changed with the mutex held, but also read without it. It stays true while a refresh swaps
    // one stream for the next.
    std::atomic<bool> capturing{false};
    std::mutex mutex; // guards everything below but the atomics and the frame and worker parts
    quint64 exclusionObserverId = 0;
    std::shared_ptr<ObserverToken> observerToken;
    // Set by the first registry change and cleared when a refresh takes it up; further changes in
    // between need no refresh of their own.
    bool filterRefreshPending = false;
    // Goes up whenever a capture ends. A refresh worker compares it with the value it was launched
    // with, to tell whether its capture is still the current one.
    quint64 captureGeneration = 0;
    // True from the moment a refresh takes the old stream away until its worker is through; stop()
    // waits for it to become false.
    bool filterRefreshInFlight = false;
    std::condition_variable filterRefreshDone;
    std::shared_ptr<CaptureStream> stream;
    quint64 streamId = 0; // of `stream`
    quint64 nextStreamId = 1;
    QList<ScreenSnapshot> screens; // copied on the GUI thread
    int fps = 30;
    // Kept here as well as passed to the running stream, so that a stream started later, by a
    // refresh for instance, is aligned to the same grid.
    std::optional<std::chrono::steady_clock::time_point> frameGridOrigin;
    int windowScreenIndex = -1;

    // The frame path reads these without the main lock, which workers hold for long.
    std::atomic<quint64> activeStreamId{0};
    // Guards the two fields below. It may be taken while the main mutex is held, as
    // startStreamLocked does, so the main mutex must not be taken inside it.
    std::mutex frameMutex;
    QRect frameGeometry;
    QString layerId;

    std::mutex workerMutex;
    std::condition_variable workersIdle;
    int workers = 0;

    // The count goes up before the thread exists, so waitForWorkers cannot miss a worker about to
    // run. A worker that launches another raises the count before its own share is taken off, so
    // it does not touch zero in between. The thread is detached and keeps the state alive through
    // its own reference.
    void launchWorker(std::function<void()> work)
    {
        {
            std::lock_guard lock(workerMutex);
            ++workers;
        }
        std::thread([self = shared_from_this(), work = std::move(work)]() mutable {
            work();
            work = nullptr; // what it held goes before the worker counts as done
            {
                std::lock_guard lock(self->workerMutex);
                --self->workers;
            }
            self->workersIdle.notify_all();
        }).detach();
    }

    // Must not be called from a worker, which would wait for itself.
    void waitForWorkers()
    {
        std::unique_lock lock(workerMutex);
        workersIdle.wait(lock, [this] { return workers == 0; });
    }

    // Stops a stream and lets it go; from inside its own handler the stream is let go on a
    // worker, since a stream cannot end its own thread.
    void releaseStream(std::shared_ptr<CaptureStream> released)
    {
        if (!released)
            return;
        // On another thread the last reference may go when this function returns. On the stream's
        // own thread the empty worker below holds it, and launchWorker drops it there once the
        // work has run.
        released->stop();
        if (released->isStreamThread())
            launchWorker([last = std::move(released)] {});
    }

    // The id is bound into both handlers, so that a callback arriving after its stream was
    // replaced can be told from one of the current stream.
    CaptureStream::Handlers handlersFor(quint64 id)
    {
        CaptureStream::Handlers handlers;
        // Streams never outlive the state: it owns them, and workers that hold one hold it too.
        handlers.frame = [this, id](PixelBufferRef buffer, qint64 capturedAtMs) {
            deliverFrame(id, std::move(buffer), capturedAtMs);
        };
        handlers.failed = [this, id](const QString& description) {
            // Handling a failure takes the main mutex, which is held while a stream is being
            // started. On a worker, the thread that reports the failure does not have to wait for
            // it.
            launchWorker([self = shared_from_this(), id, description] {
                self->handleCaptureStoppedWithError(id, description);
            });
        };
        return handlers;
    }

    void deliverFrame(quint64 id, PixelBufferRef buffer, qint64 capturedAtMs)
    {
        // Frames that come before the start has been accepted are dropped here too, since the id
        // becomes active after the stream's start has returned. Ids begin at 1, so 0 matches no
        // stream.
        if (!capturing.load() || activeStreamId.load() != id || !buffer)
            return;
        // Exactly one receiver deletes a frame: with none, it would never be freed.
        static const QMetaMethod frameSignal = QMetaMethod::fromSignal(&ScreenCapture::frameCaptured);
        if (!capture->isSignalConnected(frameSignal))
            return;
        QRect geometry;
        QString layer;
        {
            std::lock_guard lock(frameMutex);
            geometry = frameGeometry;
            layer = layerId;
        }
        const QSize size = buffer->size();
        auto* frame = new PixelFrameData(buffer.get());
        frame->setSize(size);
        // The geometry is null for a window that overlaps no screen; the frame then gets a
        // rectangle of its own size at (0,0).
        frame->setGeometry(geometry.isValid() ? geometry : QRect(QPoint(0, 0), size));
        frame->setTimestampMs(capturedAtMs);
        frame->setSourceType(FrameData::SourceType_Screen);
        frame->setLayerId(layer);
        frame->setTextureFormat(FrameData::TextureFormat_BGRA8);
        // Consumers delete frames on their own thread; give the frame to the capture's.
        frame->moveToThread(capture->thread());
        emit capture->frameCaptured(frame);
    }

    QString displayFailureText(const CaptureStreamError& error) const
    {
        switch (error.kind) {
        case CaptureStreamError::ContentUnavailable:
            return QStringLiteral("获取屏幕共享内容失败: %1（bundleId=%2 execPath=%3）")
                .arg(orUnknown(error.description), QString(), executablePath);
        case CaptureStreamError::DisplayUnavailable:
            return QStringLiteral("目标显示器不可用");
        default:
            return QStringLiteral("启动屏幕捕获失败: %1").arg(orUnknown(error.description));
        }
    }

    QString windowFailureText(const CaptureStreamError& error, quint32 windowId) const
    {
        switch (error.kind) {
        case CaptureStreamError::ContentUnavailable:
            return QStringLiteral("获取可共享窗口列表失败: %1（bundleId=%2 execPath=%3）")
                .arg(orUnknown(error.description), QString(), executablePath);
        case CaptureStreamError::WindowUnavailable:
            return QStringLiteral("未在 X11 可共享窗口列表中找到目标窗口(id=%1)。该窗口可能已关闭、已最小化，或当前不被系统标记为可共享")
                .arg(windowId);
        default:
            return QStringLiteral("启动单窗口捕获失败: %1").arg(orUnknown(error.description));
        }
    }

    // Brings up a new stream into `stream`; called with `mutex` held.
    bool startStreamLocked(std::shared_ptr<CaptureStream> created, const QRect& geometry, QString* errorText,
                           const std::function<QString(const CaptureStreamError&)>& failureText)
    {
        // The id is used up even when the start fails, so no two streams of this state share one.
        const quint64 id = nextStreamId++;
        CaptureStreamError error;
        if (!created || !created->start(handlersFor(id), &error)) {
            // A null stream is accepted here. The error then still has its initial value, and
            // failureText makes the message from that.
            releaseStream(std::move(created));
            *errorText = failureText(error);
            return false;
        }
        {
            // Set before the caller makes the new id active, so the first frame let through
            // already carries the right geometry.
            std::lock_guard lock(frameMutex);
            frameGeometry = geometry;
        }
        stream = std::move(created);
        streamId = id;
        if (frameGridOrigin)
            stream->alignFrames(*frameGridOrigin);
        return true;
    }

    bool startDisplayCaptureLocked(int screenIndex, QString* errorText)
    {
        if (screens.isEmpty()) {
            *errorText = QStringLiteral("未找到可用显示器");
            return false;
        }
        if (screenIndex < 0 || screenIndex >= screens.size()) {
            *errorText = QStringLiteral("无效屏幕索引: %1, 可用屏幕数量: %2").arg(screenIndex).arg(screens.size());
            return false;
        }
        const ScreenSnapshot screen = screens.at(screenIndex);
        DisplayStreamRequest request;
        request.screenName = screen.name;
        request.outputSize = CaptureGeometry::displayCaptureSize(screen.geometry.size(), screen.devicePixelRatio);
        request.fps = fps;
        // The excluded windows are read once for each stream and fixed in its request, which is
        // why a registry change needs a new stream.
        request.excludedWindows = CaptureExclusionRegistry::snapshot();
        qInfo() << "[Screen][X11] showsCursor=NO: 系统流不渲染鼠标，录制鼠标轨迹由独立链路负责";
        return startStreamLocked(factory->createDisplayStream(request), screen.geometry, errorText,
                                 [this](const CaptureStreamError& error) { return displayFailureText(error); });
    }

    bool startWindowCaptureLocked(quint32 windowId, QString* errorText)
    {
        CaptureStreamError error;
        // Asked for before a stream is created, because the output size depends on it. A window
        // that cannot be found ends the start here.
        const std::optional<QRect> rect = factory->windowGeometry(windowId, &error);
        if (!rect) {
            *errorText = windowFailureText(error, windowId);
            return false;
        }
        // The window takes its pixel ratio and geometry from the screen it overlaps most. Without
        // an overlap the index is negative, the ratio 1.0 and the geometry null.
        const int index = CaptureGeometry::largestOverlapIndex(*rect, ScreenSnapshot::geometries(screens));
        const qreal ratio = index >= 0 ? screens.at(index).devicePixelRatio : 1.0;
        WindowStreamRequest request;
        request.windowId = windowId;
        request.outputSize = CaptureGeometry::windowCaptureSize(rect->size(), ratio);
        request.fps = fps;
        windowScreenIndex = index;
        return startStreamLocked(factory->createWindowStream(request), index >= 0 ? screens.at(index).geometry : QRect(),
                                 errorText, [this, windowId](const CaptureStreamError& failure) {
                                     return windowFailureText(failure, windowId);
                                 });
    }

    // Runs a start worker's body under the lock and hands the result to the waiting caller;
    // a stream that comes up after the caller gave up is let go and the capture stays idle.
    void runStartWorker(CaptureStartTicket& ticket, bool registerObserver,
                        const std::function<bool(QString*)>& startLocked)
    {
        std::unique_lock lock(mutex);
        // The caller may have given up, or another capture may have come up, while this worker
        // waited for the lock. The empty text makes runBlockingStart return false without a
        // signal.
        if (ticket.isCancelled() || capturing.load()) {
            ticket.finish(false, QString());
            return;
        }
        QString errorText;
        const bool started = startLocked(&errorText);
        const bool delivered = ticket.finish(started, errorText, [&] {
            if (!started)
                return;
            // Set in the callback passed to finish and not after it, since the waiting caller
            // could otherwise return from a successful start and still find the capture idle.
            capturing = true;
            activeStreamId = streamId;
            filterRefreshPending = false;
            if (registerObserver)
                registerExclusionObserverLocked();
        });
        // The callback has not made this stream active, so none of its frames were passed on;
        // moving it out leaves the state without a stream.
        if (!delivered && started)
            releaseStream(std::move(stream));
    }

    void registerExclusionObserverLocked()
    {
        if (exclusionObserverId != 0)
            return;
        observerToken = std::make_shared<ObserverToken>();
        observerToken->target = capture;
        std::weak_ptr<ObserverToken> weak = observerToken;
        // The observer holds the token weakly and posts the slot as a queued call, so the rebuild
        // does not run inside the registry's notification. The token's lock is held while posting,
        // which keeps the target from being unregistered halfway.
        exclusionObserverId = CaptureExclusionRegistry::addObserver([weak] {
            const std::shared_ptr<ObserverToken> token = weak.lock();
            if (!token)
                return;
            std::lock_guard lock(token->mutex);
            if (token->target)
                QMetaObject::invokeMethod(token->target, "onExclusionRegistryChanged", Qt::QueuedConnection);
        });
    }

    void unregisterExclusionObserverLocked()
    {
        if (exclusionObserverId == 0)
            return;
        {
            // Taking the lock waits for an observer that is just posting. One that runs later
            // finds a null target and does nothing, even if it was already on its way when
            // removeObserver was called.
            std::lock_guard lock(observerToken->mutex);
            observerToken->target = nullptr;
        }
        CaptureExclusionRegistry::removeObserver(exclusionObserverId);
        exclusionObserverId = 0;
    }

    // Marks the capture ended; called with `mutex` held. Returns the stream to let go.
    std::shared_ptr<CaptureStream> endCaptureLocked()
    {
        capturing = false;
        // stop() raises the count itself and then again through this method. That does no harm,
        // since generations are compared for equality alone.
        ++captureGeneration;
        unregisterExclusionObserverLocked();
        filterRefreshPending = false;
        activeStreamId = 0;
        return std::move(stream);
    }

    void handleCaptureStoppedWithError(quint64 id, const QString& description)
    {
        const QString message = description.isEmpty() ? QStringLiteral("X11 stream stopped")
                                                      : QStringLiteral("X11 stream error: %1").arg(description);
        std::unique_lock lock(mutex);
        // A stream already replaced or stopped has nothing left to end.
        if (!capturing.load() || activeStreamId.load() != id)
            return;
        std::shared_ptr<CaptureStream> ended = endCaptureLocked();
        // The lock is given up before the stream is stopped and the signal emitted, so a directly
        // connected receiver can call start or stop without blocking on a mutex this thread holds.
        lock.unlock();
        releaseStream(std::move(ended));
        qWarning() << "[Screen][X11] 流中断:" << message;
        emit capture->captureFailed(message);
    }

    void refreshWorker(std::shared_ptr<CaptureStream> old, quint64 generation, int screenIndex)
    {
        // The old stream is stopped before the new one starts, and before the lock is taken, so
        // other users of the state are not held up meanwhile.
        releaseStream(std::move(old));
        std::unique_lock lock(mutex);
        QString errorText;
        // If the capture was stopped while the old stream went down, the generation differs and no
        // new stream is started; errorText then stays empty.
        if (generation == captureGeneration && capturing.load()) {
            if (startDisplayCaptureLocked(screenIndex, &errorText)) {
                activeStreamId = streamId;
            } else {
                // A failed refresh ends the whole capture, because the old stream is already gone
                // and there is nothing to go back to.
                releaseStream(endCaptureLocked());
            }
        }
        if (!errorText.isEmpty()) {
            X11ScreenCapture* owner = capture;
            // Posted to the capture's thread, so the signal is emitted there, after this worker
            // has let go of the lock.
            QMetaObject::invokeMethod(owner, [owner, errorText] {
                qWarning() << "[Screen][X11] 刷新排除窗口过滤器失败:" << errorText;
                emit owner->captureFailed(errorText);
            }, Qt::QueuedConnection);
        } else if (filterRefreshPending && capturing.load()) {
            // A change that came in during this refresh found it in flight and left the pending
            // flag set, so the slot has to be posted again.
            QMetaObject::invokeMethod(capture, "refreshExclusionFilterIfNeeded", Qt::QueuedConnection);
        } else {
            qDebug() << "[Screen][X11] 已动态刷新排除窗口过滤器";
        }
        // The slot posted above may already run on the other thread, but it needs the mutex this
        // worker still holds, so it sees the flag cleared.
        filterRefreshInFlight = false;
        filterRefreshDone.notify_all();
    }
};

X11ScreenCapture::X11ScreenCapture(QObject* parent)
    : X11ScreenCapture(std::make_shared<X11CaptureStreamFactory>(), Timeouts(), parent)
{
}

X11ScreenCapture::X11ScreenCapture(std::shared_ptr<CaptureStreamFactory> factory, const Timeouts& timeouts,
                                   QObject* parent)
    : ScreenCapture(parent)
    , m_state(std::make_shared<State>(this, std::move(factory), timeouts))
{
    // The layer id is copied under the frame lock, because deliverFrame reads it without touching
    // the QObject's own property.
    connect(this, &ScreenCapture::layerIdChanged, this, [this] {
        std::lock_guard lock(m_state->frameMutex);
        m_state->layerId = layerId();
    });
    // A running stream takes a new rate at once (a recording captures at its own rate).
    connect(this, &ScreenCapture::captureFpsChanged, this, [this] {
        std::lock_guard lock(m_state->mutex);
        m_state->fps = captureFps();
        if (m_state->stream)
            m_state->stream->setFrameRate(m_state->fps);
    });
    connect(this, &ScreenCapture::frameGridOriginChanged, this, [this] {
        std::lock_guard lock(m_state->mutex);
        m_state->frameGridOrigin = frameGridOrigin();
        // An origin that was cleared is not passed on to the running stream; it just leaves
        // streams started later unaligned.
        if (m_state->stream && m_state->frameGridOrigin)
            m_state->stream->alignFrames(*m_state->frameGridOrigin);
    });
}

X11ScreenCapture::~X11ScreenCapture()
{
    // stop() returns at once when nothing is being captured, so a stream still held by the state
    // is taken out and released separately below.
    stop();
    std::shared_ptr<CaptureStream> leftover;
    {
        std::lock_guard lock(m_state->mutex);
        leftover = std::move(m_state->stream);
    }
    m_state->releaseStream(std::move(leftover));
    // Comes last, since the release above may itself launch a worker, and workers use the pointer
    // to this object until they are done.
    m_state->waitForWorkers();
}

bool X11ScreenCapture::start(int screenIndex, const QRect& region, QString layerId)
{
    Q_UNUSED(region); // the stream always covers the whole display
    bool alreadyRunning = false;
    {
        std::lock_guard lock(m_state->mutex);
        alreadyRunning = m_state->capturing.load();
        if (!alreadyRunning) {
            // Taken here because the worker must not ask for the screens itself; it works from
            // this copy and checks the index against it.
            m_state->screens = ScreenSnapshot::current();
            m_state->fps = captureFps();
        }
    }
    if (alreadyRunning) {
        qWarning() << "[Screen][X11] 启动失败:" << kAlreadyRunning;
        emit captureFailed(kAlreadyRunning);
        return false;
    }
    // Set before the start, not after it, because a later refresh reads screenIndex() to know
    // which display to bring up again.
    setScreenIndex(screenIndex);
    setLayerId(layerId);

    // The first argument asks for the registry observer, since a display stream has to follow
    // changes of the excluded windows.
    return runBlockingStart(
        true, [state = m_state, screenIndex](QString* errorText) { return state->startDisplayCaptureLocked(screenIndex, errorText); },
        QStringLiteral("[Screen][X11] 启动失败:"), QStringLiteral("启动屏幕捕获超时"), m_state->timeouts.startMs,
        m_state->timeouts.startGraceMs);
}

bool X11ScreenCapture::runBlockingStart(bool registerObserver, std::function<bool(QString*)> startLocked,
                                        const QString& failurePrefix, const QString& timeoutReason, int waitMs,
                                        int graceMs)
{
    // The ticket is shared by caller and worker, because a caller that times out returns while the
    // worker may still be using it.
    auto ticket = std::make_shared<CaptureStartTicket>();
    m_state->launchWorker([state = m_state, ticket, registerObserver, startLocked = std::move(startLocked)] {
        state->runStartWorker(*ticket, registerObserver, startLocked);
    });
    QString errorText;
    switch (ticket->await(waitMs, graceMs, &errorText)) {
    case CaptureStartTicket::Outcome::Started:
        return true;
    case CaptureStartTicket::Outcome::TimedOut:
        qWarning().noquote() << failurePrefix << "后台线程超时且取消失败";
        // The text names the first waiting time without the grace period: 30000 ms is shown as 30
        // s, although the caller may have waited longer.
        qWarning().noquote() << failurePrefix << QStringLiteral("后台线程超时（%1s）").arg(waitMs / 1000);
        emit captureFailed(timeoutReason);
        return false;
    case CaptureStartTicket::Outcome::Failed:
        break;
    }
    // No text: the worker found a capture already running.
    if (!errorText.isEmpty()) {
        qWarning() << failurePrefix.toUtf8().constData() << errorText;
        emit captureFailed(errorText);
    }
    return false;
}

bool X11ScreenCapture::startWindow(qint64 windowId, QString layerId)
{
    const QString failurePrefix = QStringLiteral("[Screen][X11] 单窗口捕获启动失败:");
    if (m_state->capturing.load()) {
        qWarning() << failurePrefix.toUtf8().constData() << kAlreadyRunning;
        emit captureFailed(kAlreadyRunning);
        return false;
    }
    if (windowId == 0) {
        const QString text = QStringLiteral("无效窗口句柄");
        qWarning() << failurePrefix.toUtf8().constData() << text;
        emit captureFailed(text);
        return false;
    }
    {
        std::lock_guard lock(m_state->mutex);
        m_state->screens = ScreenSnapshot::current();
        m_state->fps = captureFps();
    }
    setLayerId(layerId);

    // Window ids are 32 bits on X11.
    const auto id = quint32(quint64(windowId) & 0xffffffffu);
    // No observer is asked for: a window stream's request carries no excluded windows, so a
    // registry change does not concern it.
    if (!runBlockingStart(
            false, [state = m_state, id](QString* errorText) { return state->startWindowCaptureLocked(id, errorText); },
            failurePrefix, QStringLiteral("启动单窗口捕获超时"), m_state->timeouts.windowStartMs,
            m_state->timeouts.windowStartGraceMs))
        return false;
    // The worker finds the screen while starting, so the index can be set after success and no
    // earlier. It is negative when the window overlaps no screen.
    int index = -1;
    {
        std::lock_guard lock(m_state->mutex);
        index = m_state->windowScreenIndex;
    }
    setScreenIndex(index);
    qInfo() << "[Screen][X11] 已启动单窗口捕获 windowId=" << windowId;
    return true;
}

void X11ScreenCapture::stop()
{
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    if (!s.capturing.load())
        return;
    // The flag and the generation change before the wait below, so a refresh worker that gets the
    // lock after this does not start another stream.
    s.capturing = false;
    ++s.captureGeneration;
    s.unregisterExclusionObserverLocked();
    s.filterRefreshPending = false;
    // The wait opens the lock, which the refresh worker needs in order to finish. Without that,
    // both would be stuck.
    s.filterRefreshDone.wait(lock, [&s] { return !s.filterRefreshInFlight; });
    std::shared_ptr<CaptureStream> stopped = s.endCaptureLocked();
    lock.unlock();
    s.releaseStream(std::move(stopped));
    lock.lock();
    s.filterRefreshPending = false;
    lock.unlock();
    // Emitted after the lock is released, so a receiver may start a new capture directly.
    emit captureStopped();
}

bool X11ScreenCapture::isCapturing() const
{
    return m_state->capturing.load();
}

// Gathers bursts: if five changes are queued in a row, the first sets the flag and posts one
// refresh behind them, and the other four return at the check.
void X11ScreenCapture::onExclusionRegistryChanged()
{
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->capturing.load() || m_state->filterRefreshPending)
            return;
        m_state->filterRefreshPending = true;
    }
    QMetaObject::invokeMethod(this, "refreshExclusionFilterIfNeeded", Qt::QueuedConnection);
}

void X11ScreenCapture::refreshExclusionFilterIfNeeded()
{
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    // When a refresh is in flight the pending flag is left set, and its worker posts this slot
    // again at the end. An unset flag means that an earlier call or a stop has dealt with the
    // change.
    if (!s.filterRefreshPending || s.filterRefreshInFlight)
        return;
    s.filterRefreshPending = false;
    if (!s.capturing.load())
        return;
    const int index = screenIndex();
    const quint64 generation = s.captureGeneration;
    s.filterRefreshInFlight = true;
    // From here on, frames and failures of the old stream are ignored, so its being stopped is not
    // taken for the end of the capture.
    s.activeStreamId = 0;
    std::shared_ptr<CaptureStream> old = std::move(s.stream);
    s.screens = ScreenSnapshot::current();
    s.fps = captureFps();
    lock.unlock();
    s.launchWorker([state = m_state, old, generation, index]() mutable { state->refreshWorker(std::move(old), generation, index); });
}
