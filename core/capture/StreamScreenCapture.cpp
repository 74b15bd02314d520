/*
 * Runs a display or window capture on a platform stream, with starting and rebuilding done on
 * worker threads. A start launches a worker and blocks on a ticket; the worker brings the stream
 * up under the state's main mutex and, on success, makes its id the active one. Frames go from the
 * stream's handler through deliverFrame to the frameCaptured signal without that mutex. Stops,
 * stream errors and display rebuilds end or swap the stream under it, and stream ids and a
 * generation count let late callbacks and workers find that they are out of date.
 */
#include "capture/StreamScreenCapture.h"

#include "capture/CaptureGeometry.h"
#include "capture/CaptureStartTicket.h"
#include "capture/CaptureStreamFactory.h"
#include "capture/PixelFrameData.h"
#include "capture/ScreenSnapshot.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaMethod>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
const QString kAlreadyRunning = QStringLiteral("屏幕捕获已在运行中");

QString orUnknown(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("unknown") : text;
}

int screenIndexOf(const QList<ScreenSnapshot>& screens, const QRect& geometry)
{
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i).geometry == geometry)
            return i;
    }
    return CaptureGeometry::largestOverlapIndex(geometry, ScreenSnapshot::geometries(screens));
}
}

// Everything the workers and the stream handlers touch, shared with them so none of them
// depends on the QObject's lifetime for its own state. The QObject waits for every worker
// in its destructor and stops its stream first, so `capture` is valid wherever it is used.
class StreamScreenCapture::State : public std::enable_shared_from_this<State>
{
public:
    State(StreamScreenCapture* owner, std::shared_ptr<CaptureStreamFactory> streamFactory, const Timeouts& limits,
          const Texts& logTexts)
        : capture(owner)
        , factory(std::move(streamFactory))
        , timeouts(limits)
        , texts(logTexts)
        , executablePath(QCoreApplication::applicationFilePath())
    {
    }

    StreamScreenCapture* const capture;
    const std::shared_ptr<CaptureStreamFactory> factory;
    const Timeouts timeouts;
    const Texts texts;
    const QString executablePath;

    std::atomic<bool> capturing{false};
    std::mutex mutex; // guards everything below but the atomics and the frame and worker parts
    bool rebuildPending = false;
    // Goes up whenever a capture ends. A rebuild worker compares it with the value it was launched
    // with, so a stop, even one followed by a new start, keeps it from bringing up a stream for
    // the old capture.
    quint64 captureGeneration = 0;
    bool rebuildInFlight = false;
    std::condition_variable rebuildDone;
    std::shared_ptr<CaptureStream> stream;
    quint64 streamId = 0; // of `stream`
    // Starts at 1 because 0 in activeStreamId means that no stream may deliver.
    quint64 nextStreamId = 1;
    QList<ScreenSnapshot> screens; // copied on the GUI thread
    int fps = 30;
    std::optional<std::chrono::steady_clock::time_point> frameGridOrigin;
    int startedScreenIndex = -1; // where the last start's frames lie

    // The frame path reads these without the main lock, which workers hold for long.
    std::atomic<quint64> activeStreamId{0};
    // Guards the geometry and the layer id. Code that needs both locks takes mutex first; the
    // reverse order could deadlock.
    std::mutex frameMutex;
    QRect frameGeometry;
    QString layerId;

    std::mutex workerMutex;
    std::condition_variable workersIdle;
    int workers = 0;

    QString logPrefix(const char* what) const { return texts.logTag + QLatin1Char(' ') + QString::fromUtf8(what); }

    // Counts the worker before its thread exists, so waitForWorkers cannot see zero while a
    // launched worker has yet to run. The thread is detached and holds a shared reference to the
    // state, which keeps the mutex and the condition valid until it ends.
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
        // stop() is called on whichever thread this is; only letting go of the reference moves to
        // a worker. A directly connected frame receiver that calls stop() arrives here on the
        // stream's own thread.
        released->stop();
        if (released->isStreamThread())
            launchWorker([last = std::move(released)] {});
    }

    CaptureStream::Handlers handlersFor(quint64 id)
    {
        CaptureStream::Handlers handlers;
        // Streams never outlive the state: it owns them, and workers that hold one hold it too.
        handlers.frame = [this, id](PixelBufferRef buffer, qint64 capturedAtMs) {
            deliverFrame(id, std::move(buffer), capturedAtMs);
        };
        // Ending the capture takes mutex and stops the stream, so it is left to a worker instead
        // of the stream's thread. The id goes along because the stream may have been replaced by
        // then.
        handlers.failed = [this, id](const QString& description) {
            launchWorker([self = shared_from_this(), id, description] {
                self->handleCaptureStoppedWithError(id, description);
            });
        };
        return handlers;
    }

    void deliverFrame(quint64 id, PixelBufferRef buffer, qint64 capturedAtMs)
    {
        // Drops frames of a stream that is not active: before its start is delivered, during a
        // rebuild and after a stop. With stream 3 active, a late frame from stream 2 ends here.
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
        // Without a known place the frame lies at the origin in its own pixel size: a buffer of
        // 800 by 600 gets the rectangle 0, 0, 800, 600.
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
            return texts.windowUnavailable.arg(windowId);
        default:
            return QStringLiteral("启动单窗口捕获失败: %1").arg(orUnknown(error.description));
        }
    }

    // Brings up a new stream into `stream`; called with `mutex` held. A stream that placed
    // itself on the desktop gives the frames its place instead of geometry.
    bool startStreamLocked(std::shared_ptr<CaptureStream> created, const QRect& geometry, QString* errorText,
                           const std::function<QString(const CaptureStreamError&)>& failureText)
    {
        // The id is used up even when the start fails, so nothing a failed stream still reports
        // can match a later one.
        const quint64 id = nextStreamId++;
        CaptureStreamError error;
        if (!created || !created->start(handlersFor(id), &error)) {
            releaseStream(std::move(created));
            *errorText = failureText(error);
            return false;
        }
        {
            // Set before the caller makes this id active, so the first frame let through already
            // carries this stream's place.
            std::lock_guard lock(frameMutex);
            frameGeometry = created->desktopGeometry().value_or(geometry);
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
        // The rebuild worker comes here too, with a newly taken screen list, so an index that was
        // valid at the start may be out of range by now. With 2 screens only 0 and 1 pass.
        if (screenIndex < 0 || screenIndex >= screens.size()) {
            *errorText = QStringLiteral("无效屏幕索引: %1, 可用屏幕数量: %2").arg(screenIndex).arg(screens.size());
            return false;
        }
        const ScreenSnapshot screen = screens.at(screenIndex);
        DisplayStreamRequest request;
        request.screenName = screen.name;
        request.outputSize = CaptureGeometry::displayCaptureSize(screen.geometry.size(), screen.devicePixelRatio);
        request.fps = fps;
        request.screens = screens;
        capture->completeDisplayRequest(request);
        if (!startStreamLocked(factory->createDisplayStream(request), screen.geometry, errorText,
                               [this](const CaptureStreamError& error) { return displayFailureText(error); }))
            return false;
        followStreamPlacementLocked(screenIndex);
        return true;
    }

    // The frames lie where the stream says; a screen other than the one asked for is followed.
    void followStreamPlacementLocked(int requestedIndex)
    {
        QRect placed;
        {
            std::lock_guard lock(frameMutex);
            placed = frameGeometry;
        }
        // The requested screen is tried first because mirrored screens share a geometry: with
        // screens 0 and 1 both at 0, 0 and 1920 by 1080, a request for 1 stays 1, where the search
        // alone would return 0.
        const int index = screens.at(requestedIndex).geometry == placed ? requestedIndex : screenIndexOf(screens, placed);
        startedScreenIndex = index >= 0 ? index : requestedIndex;
        if (startedScreenIndex != requestedIndex) {
            qWarning() << qUtf8Printable(logPrefix("所选显示器与请求的不同，跟随流: 请求")) << screens.at(requestedIndex).name
                       << "实际" << screens.at(startedScreenIndex).name << placed;
        }
    }

    bool startWindowCaptureLocked(quint32 windowId, QString* errorText)
    {
        CaptureStreamError error;
        const std::optional<QRect> rect = factory->windowGeometry(windowId, &error);
        if (!rect) {
            *errorText = windowFailureText(error, windowId);
            return false;
        }
        // Unless the stream places itself, its frames carry the geometry of the screen with the
        // largest overlap, not the window's own. Without such a screen the ratio is 1.0 and the
        // geometry invalid, which deliverFrame replaces with the buffer's size.
        const int index = CaptureGeometry::largestOverlapIndex(*rect, ScreenSnapshot::geometries(screens));
        const qreal ratio = index >= 0 ? screens.at(index).devicePixelRatio : 1.0;
        WindowStreamRequest request;
        request.windowId = windowId;
        request.outputSize = CaptureGeometry::windowCaptureSize(rect->size(), ratio);
        request.fps = fps;
        startedScreenIndex = index;
        return startStreamLocked(factory->createWindowStream(request), index >= 0 ? screens.at(index).geometry : QRect(),
                                 errorText, [this, windowId](const CaptureStreamError& failure) {
                                     return windowFailureText(failure, windowId);
                                 });
    }

    // No window id or size goes into the request, since the window is picked while the stream
    // starts. Its screen can therefore be worked out only afterwards, from the place the stream
    // reported.
    bool startChosenWindowCaptureLocked(QString* errorText)
    {
        WindowStreamRequest request;
        request.fps = fps;
        if (!startStreamLocked(factory->createWindowStream(request), QRect(), errorText,
                               [this](const CaptureStreamError& failure) { return windowFailureText(failure, 0); }))
            return false;
        std::lock_guard lock(frameMutex);
        startedScreenIndex = CaptureGeometry::largestOverlapIndex(frameGeometry, ScreenSnapshot::geometries(screens));
        return true;
    }

    // Runs a start worker's body under the lock and hands the result to the waiting caller;
    // a stream that comes up after the caller gave up is let go and the capture stays idle.
    void runStartWorker(CaptureStartTicket& ticket, bool display, const std::function<bool(QString*)>& startLocked)
    {
        std::unique_lock lock(mutex);
        // Getting mutex may have taken long: the caller may have given up, or another start may
        // have won. The empty text makes runBlockingStart fail without a signal.
        if (ticket.isCancelled() || capturing.load()) {
            ticket.finish(false, QString());
            return;
        }
        QString errorText;
        const bool started = startLocked(&errorText);
        // The capture goes live in the callback that belongs to a delivered result, so a caller
        // that sees Started finds capturing already set.
        const bool delivered = ticket.finish(started, errorText, [&] {
            if (!started)
                return;
            capturing = true;
            activeStreamId = streamId;
            rebuildPending = false;
            capture->captureBegan(display);
        });
        if (!delivered && started)
            releaseStream(std::move(stream));
    }

    // Marks the capture ended; called with `mutex` held. Returns the stream to let go.
    std::shared_ptr<CaptureStream> endCaptureLocked()
    {
        capturing = false;
        ++captureGeneration;
        capture->captureEnded();
        rebuildPending = false;
        activeStreamId = 0;
        return std::move(stream);
    }

    void handleCaptureStoppedWithError(quint64 id, const QString& description)
    {
        const QString message = description.isEmpty() ? texts.streamStopped : texts.streamError.arg(description);
        std::unique_lock lock(mutex);
        // A stream already replaced or stopped has nothing left to end.
        if (!capturing.load() || activeStreamId.load() != id)
            return;
        std::shared_ptr<CaptureStream> ended = endCaptureLocked();
        // The stream is stopped and the signal sent without the lock: stopping can take time, and
        // a directly connected receiver may call start() or stop(), which lock mutex themselves.
        lock.unlock();
        releaseStream(std::move(ended));
        qWarning() << qUtf8Printable(logPrefix("流中断:")) << message;
        emit capture->captureFailed(message);
    }

    void rebuildWorker(std::shared_ptr<CaptureStream> old, quint64 generation, int screenIndex)
    {
        // The old stream is stopped before the new one is created, and before mutex is taken, so a
        // rate change on the owner's thread need not wait for it.
        releaseStream(std::move(old));
        std::unique_lock lock(mutex);
        QString errorText;
        if (generation == captureGeneration && capturing.load()) {
            if (startDisplayCaptureLocked(screenIndex, &errorText)) {
                activeStreamId = streamId;
            } else {
                // Without a stream the capture cannot go on, so a failed rebuild ends it; the
                // error text set by the start selects the captureFailed branch below.
                releaseStream(endCaptureLocked());
            }
        }
        StreamScreenCapture* owner = capture;
        if (!errorText.isEmpty()) {
            QMetaObject::invokeMethod(owner, [owner, errorText, prefix = texts.logTag + QLatin1Char(' ') + texts.rebuildFailed] {
                qWarning() << qUtf8Printable(prefix) << errorText;
                emit owner->captureFailed(errorText);
            }, Qt::QueuedConnection);
        } else if (rebuildPending && capturing.load()) {
            // A request that came during this rebuild was left pending by rebuildIfPending, so it
            // is posted again. The posted call needs mutex, which this worker holds until
            // rebuildInFlight is false, so it cannot find the flag still set.
            QMetaObject::invokeMethod(owner, [owner] { owner->rebuildIfPending(); }, Qt::QueuedConnection);
        } else {
            qDebug() << qUtf8Printable(texts.logTag + QLatin1Char(' ') + texts.rebuilt);
        }
        rebuildInFlight = false;
        rebuildDone.notify_all();
    }
};

StreamScreenCapture::StreamScreenCapture(std::shared_ptr<CaptureStreamFactory> factory, const Timeouts& timeouts,
                                         const Texts& texts, QObject* parent)
    : ScreenCapture(parent)
    , m_state(std::make_shared<State>(this, std::move(factory), timeouts, texts))
{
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
        if (m_state->stream && m_state->frameGridOrigin)
            m_state->stream->alignFrames(*m_state->frameGridOrigin);
    });
}

StreamScreenCapture::~StreamScreenCapture()
{
    shutDown();
}

// stop() returns early when nothing is capturing, so a stream still stored is released separately.
// Waiting comes last because a release may launch a worker, and workers use the capture pointer
// until they end.
void StreamScreenCapture::shutDown()
{
    stop();
    std::shared_ptr<CaptureStream> leftover;
    {
        std::lock_guard lock(m_state->mutex);
        leftover = std::move(m_state->stream);
    }
    m_state->releaseStream(std::move(leftover));
    m_state->waitForWorkers();
}

// Lets a display request be completed before its stream is created. Called on a worker with mutex
// held, for starts and rebuilds alike, so it must not lock that mutex.
void StreamScreenCapture::completeDisplayRequest(DisplayStreamRequest& request)
{
    Q_UNUSED(request);
}

// Called on the start worker with mutex held; a rebuild does not call it again. The flag is false
// for both kinds of window capture.
void StreamScreenCapture::captureBegan(bool display)
{
    Q_UNUSED(display);
}

// Called with mutex held, from stop() or from a worker after a stream error or a failed rebuild.
void StreamScreenCapture::captureEnded()
{
}

bool StreamScreenCapture::start(int screenIndex, const QRect& region, QString layerId)
{
    Q_UNUSED(region); // the stream always covers the whole display
    bool alreadyRunning = false;
    {
        // Released before the signal and before the blocking start: a receiver may call back into
        // this object, and the start worker needs mutex.
        std::lock_guard lock(m_state->mutex);
        alreadyRunning = m_state->capturing.load();
        if (!alreadyRunning) {
            m_state->screens = ScreenSnapshot::current();
            m_state->fps = captureFps();
        }
    }
    const QString failurePrefix = m_state->logPrefix("启动失败:");
    if (alreadyRunning) {
        qWarning() << qUtf8Printable(failurePrefix) << kAlreadyRunning;
        emit captureFailed(kAlreadyRunning);
        return false;
    }
    // Both are set before the worker runs, so the first frame has its layer id. A successful start
    // then replaces the index with that of the screen the stream shows.
    setScreenIndex(screenIndex);
    setLayerId(layerId);

    return runBlockingStart(
        true, [state = m_state, screenIndex](QString* errorText) { return state->startDisplayCaptureLocked(screenIndex, errorText); },
        failurePrefix, QStringLiteral("启动屏幕捕获超时"), m_state->timeouts.startMs, m_state->timeouts.startGraceMs);
}

bool StreamScreenCapture::runBlockingStart(bool display, std::function<bool(QString*)> startLocked,
                                           const QString& failurePrefix, const QString& timeoutReason, int waitMs,
                                           int graceMs)
{
    // Shared, because the worker may still use the ticket after await() has timed out and this
    // call has returned. The caller must not hold mutex, or the worker could not begin while it
    // waits.
    auto ticket = std::make_shared<CaptureStartTicket>();
    m_state->launchWorker([state = m_state, ticket, display, startLocked = std::move(startLocked)] {
        state->runStartWorker(*ticket, display, startLocked);
    });
    QString errorText;
    switch (ticket->await(waitMs, graceMs, &errorText)) {
    case CaptureStartTicket::Outcome::Started: {
        // The screen the frames lie on, as the stream placed them.
        int index = -1;
        {
            std::lock_guard lock(m_state->mutex);
            index = m_state->startedScreenIndex;
        }
        setScreenIndex(index);
        return true;
    }
    case CaptureStartTicket::Outcome::TimedOut:
        qWarning().noquote() << failurePrefix << "后台线程超时且取消失败";
        qWarning().noquote() << failurePrefix << QStringLiteral("后台线程超时（%1s）").arg(waitMs / 1000);
        emit captureFailed(timeoutReason);
        return false;
    case CaptureStartTicket::Outcome::Failed:
        break;
    }
    // No text: the worker found a capture already running.
    if (!errorText.isEmpty()) {
        qWarning() << qUtf8Printable(failurePrefix) << errorText;
        emit captureFailed(errorText);
    }
    return false;
}

bool StreamScreenCapture::startWindow(qint64 windowId, QString layerId)
{
    const QString failurePrefix = m_state->logPrefix("单窗口捕获启动失败:");
    // An early answer without the lock. runStartWorker checks again under it, so two starts that
    // both pass here cannot both go live.
    if (m_state->capturing.load()) {
        qWarning() << qUtf8Printable(failurePrefix) << kAlreadyRunning;
        emit captureFailed(kAlreadyRunning);
        return false;
    }
    if (windowId == 0) {
        const QString text = QStringLiteral("无效窗口句柄");
        qWarning() << qUtf8Printable(failurePrefix) << text;
        emit captureFailed(text);
        return false;
    }
    setLayerId(layerId);
    // Window ids are 32 bits on X11.
    const auto id = quint32(quint64(windowId) & 0xffffffffu);
    if (!runWindowStart([state = m_state, id](QString* errorText) { return state->startWindowCaptureLocked(id, errorText); },
                        failurePrefix))
        return false;
    qInfo() << qUtf8Printable(m_state->logPrefix("已启动单窗口捕获 windowId=")) << windowId;
    return true;
}

bool StreamScreenCapture::startWindowChosenByPlatform(QString layerId)
{
    const QString failurePrefix = m_state->logPrefix("单窗口捕获启动失败:");
    if (m_state->capturing.load()) {
        qWarning() << qUtf8Printable(failurePrefix) << kAlreadyRunning;
        emit captureFailed(kAlreadyRunning);
        return false;
    }
    setLayerId(layerId);
    if (!runWindowStart([state = m_state](QString* errorText) { return state->startChosenWindowCaptureLocked(errorText); },
                        failurePrefix))
        return false;
    qInfo() << qUtf8Printable(m_state->logPrefix("已启动单窗口捕获（窗口由桌面选择）"));
    return true;
}

bool StreamScreenCapture::runWindowStart(std::function<bool(QString*)> startLocked, const QString& failurePrefix)
{
    {
        std::lock_guard lock(m_state->mutex);
        // Copied on the calling thread because startLocked reads the list on a worker. The screen
        // index is set only after the start, and is -1 if the window matched no screen.
        m_state->screens = ScreenSnapshot::current();
        m_state->fps = captureFps();
    }
    return runBlockingStart(false, std::move(startLocked), failurePrefix, QStringLiteral("启动单窗口捕获超时"),
                            m_state->timeouts.windowStartMs, m_state->timeouts.windowStartGraceMs);
}

void StreamScreenCapture::stop()
{
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    if (!s.capturing.load())
        return;
    // From here frames are dropped, and a rebuild worker that gets mutex next starts no stream.
    s.capturing = false;
    ++s.captureGeneration;
    captureEnded();
    s.rebuildPending = false;
    // The wait gives up mutex, which the worker needs to finish. The worker stops the old stream
    // before it clears the flag, so a stream taken away for a rebuild has also been stopped once
    // this returns.
    s.rebuildDone.wait(lock, [&s] { return !s.rebuildInFlight; });
    std::shared_ptr<CaptureStream> stopped = s.endCaptureLocked();
    lock.unlock();
    s.releaseStream(std::move(stopped));
    lock.lock();
    s.rebuildPending = false;
    lock.unlock();
    emit captureStopped();
}

bool StreamScreenCapture::isCapturing() const
{
    return m_state->capturing.load();
}

void StreamScreenCapture::requestDisplayRebuild()
{
    {
        std::lock_guard lock(m_state->mutex);
        // A burst of requests ends in one rebuild, since the others return here while the first is
        // pending. When nothing is capturing there is no stream to replace.
        if (!m_state->capturing.load() || m_state->rebuildPending)
            return;
        m_state->rebuildPending = true;
    }
    QMetaObject::invokeMethod(this, [this] { rebuildIfPending(); }, Qt::QueuedConnection);
}

void StreamScreenCapture::rebuildIfPending()
{
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    // With a rebuild in flight the pending mark stays set, and rebuildWorker posts this call again
    // when it is done.
    if (!s.rebuildPending || s.rebuildInFlight)
        return;
    s.rebuildPending = false;
    if (!s.capturing.load())
        return;
    const int index = screenIndex();
    const quint64 generation = s.captureGeneration;
    s.rebuildInFlight = true;
    // Frames of the old stream are dropped from now on, though it is stopped only later on the
    // worker. Delivery resumes when rebuildWorker makes the new stream's id active.
    s.activeStreamId = 0;
    std::shared_ptr<CaptureStream> old = std::move(s.stream);
    s.screens = ScreenSnapshot::current();
    s.fps = captureFps();
    lock.unlock();
    s.launchWorker([state = m_state, old, generation, index]() mutable { state->rebuildWorker(std::move(old), generation, index); });
}
