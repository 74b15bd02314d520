/*
 * Ties a stream-based screen capture to the capture-exclusion registry. A display request takes
 * the registry's window list with it, and while a display capture runs, an observer turns each
 * registry change into a queued rebuild request on the capture's own thread. Observer and capture
 * share only a token, whose target is cleared under its mutex when the capture ends.
 */
#include "capture/linux/X11ScreenCapture.h"

#include "capture/CaptureExclusionRegistry.h"
#include "capture/CaptureStreamFactory.h"
#include "capture/linux/X11CaptureStreamFactory.h"

#include <QDebug>

namespace {
StreamScreenCapture::Texts x11Texts()
{
    StreamScreenCapture::Texts texts;
    texts.logTag = QStringLiteral("[Screen][X11]");
    texts.streamStopped = QStringLiteral("X11 stream stopped");
    texts.streamError = QStringLiteral("X11 stream error: %1");
    texts.windowUnavailable = QStringLiteral(
        "未在 X11 可共享窗口列表中找到目标窗口(id=%1)。该窗口可能已关闭、已最小化，或当前不被系统标记为可共享");
    texts.rebuilt = QStringLiteral("已动态刷新排除窗口过滤器");
    texts.rebuildFailed = QStringLiteral("刷新排除窗口过滤器失败:");
    return texts;
}
}

// Lets a registry observer reach the capture until the capture unregisters it; the lock
// keeps an observer that is already running from outliving the capture.
struct X11ScreenCapture::ObserverToken
{
    std::mutex mutex;
    QObject* target = nullptr;
};

X11ScreenCapture::X11ScreenCapture(QObject* parent)
    : X11ScreenCapture(std::make_shared<X11CaptureStreamFactory>(), Timeouts(), parent)
{
}

X11ScreenCapture::X11ScreenCapture(std::shared_ptr<CaptureStreamFactory> factory, const Timeouts& timeouts,
                                   QObject* parent)
    : StreamScreenCapture(std::move(factory), timeouts, x11Texts(), parent)
{
}

X11ScreenCapture::~X11ScreenCapture()
{
    // Called here because from the base destructor virtual calls would no longer reach
    // captureEnded of this class.
    shutDown();
}

void X11ScreenCapture::completeDisplayRequest(DisplayStreamRequest& request)
{
    request.excludedWindows = CaptureExclusionRegistry::snapshot();
    qInfo() << "[Screen][X11] showsCursor=NO: 系统流不渲染鼠标，录制鼠标轨迹由独立链路负责";
}

void X11ScreenCapture::captureBegan(bool display)
{
    // An id of 0 means no observer is registered, so a repeated call keeps the existing one;
    // window captures register none.
    if (!display || m_exclusionObserverId != 0)
        return;
    m_observerToken = std::make_shared<ObserverToken>();
    m_observerToken->target = this;
    std::weak_ptr<ObserverToken> weak = m_observerToken;
    m_exclusionObserverId = CaptureExclusionRegistry::addObserver([weak] {
        const std::shared_ptr<ObserverToken> token = weak.lock();
        if (!token)
            return;
        std::lock_guard lock(token->mutex);
        // Queued, so the rebuild never runs inside the registry's notification or under the
        // token's mutex.
        if (token->target)
            QMetaObject::invokeMethod(token->target, "onExclusionRegistryChanged", Qt::QueuedConnection);
    });
}

void X11ScreenCapture::captureEnded()
{
    if (m_exclusionObserverId == 0)
        return;
    {
        // Waits for an observer that is already posting; later ones find a null target. The mutex
        // is released before the registry is called.
        std::lock_guard lock(m_observerToken->mutex);
        m_observerToken->target = nullptr;
    }
    CaptureExclusionRegistry::removeObserver(m_exclusionObserverId);
    m_exclusionObserverId = 0;
}

void X11ScreenCapture::onExclusionRegistryChanged()
{
    // A call queued before captureEnded can still arrive after it.
    requestDisplayRebuild();
}
