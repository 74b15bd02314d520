/*
 * Ties a QML item's life, window and switch to one registration in CaptureExclusionRegistry.
 * Entering a window schedules a delayed attempt, which asks WindowList for the native id and
 * registers it, or retries a limited number of times while the id is 0. m_registeredWindowId
 * records the one registration this item holds, and every path that gives it up resets that field.
 */
#include "capture/ExcludeFromCapture.h"

#include "capture/CaptureExclusionRegistry.h"
#include "capture/WindowList.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQuickWindow>
#include <QTimer>

ExcludeFromCapture::ExcludeFromCapture(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
    connect(this, &QQuickItem::windowChanged, this, &ExcludeFromCapture::onWindowChanged);
    // A parent already in a window sets window() in the base constructor, before the connect
    // above, so that change brings no signal.
    if (window() && m_enabled)
        QTimer::singleShot(kFirstAttemptDelayMs, this, &ExcludeFromCapture::applyExcludeFromCapture);
}

ExcludeFromCapture::~ExcludeFromCapture()
{
    // The base class leaves its window after this destructor; that change is not ours to see.
    disconnect(this, &QQuickItem::windowChanged, this, &ExcludeFromCapture::onWindowChanged);
    clearRegisteredWindow(true);
}

void ExcludeFromCapture::setExclusionEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    applyExcludeFromCapture();
    emit enabledChanged();
}

void ExcludeFromCapture::onWindowChanged(QQuickWindow* window)
{
    // The old window's registration goes first, at once, even when the new window gets its own
    // only after the delay.
    clearRegisteredWindow(true);
    if (window && m_enabled)
        QTimer::singleShot(kFirstAttemptDelayMs, this, &ExcludeFromCapture::applyExcludeFromCapture);
}

bool ExcludeFromCapture::switchedOffByArguments()
{
    // Read once, at the first call, and kept for the life of the process.
    static const bool switchedOff =
        QCoreApplication::arguments().contains(QStringLiteral("--no-exclude-from-capture"));
    return switchedOff;
}

void ExcludeFromCapture::applyExcludeFromCapture()
{
    if (switchedOffByArguments()) {
        clearRegisteredWindow(true);
        qDebug() << "ExcludeFromCapture: 已通过启动参数 --no-exclude-from-capture 禁用";
        return;
    }
    if (!window()) {
        clearRegisteredWindow(true);
        return;
    }
    if (!m_enabled) {
        clearRegisteredWindow(true);
        qDebug() << "ExcludeFromCapture: 已禁用（Linux）";
        return;
    }

    const quint32 windowId = WindowList::nativeWindowId(window()->winId());
    if (windowId != 0) {
        m_retryCount = 0;
        // The native id can differ from the one held; the old registration is given back so that
        // its count does not stay raised.
        if (m_registeredWindowId != 0 && m_registeredWindowId != windowId)
            CaptureExclusionRegistry::removeWindow(m_registeredWindowId);
        // Registrations are counted, so add only what this item does not hold yet.
        if (m_registeredWindowId != windowId)
            CaptureExclusionRegistry::addWindow(windowId);
        m_registeredWindowId = windowId;
        qDebug() << "ExcludeFromCapture: 已注册排除窗口（Linux）windowId=" << windowId;
        return;
    }

    // Counts 0 to 4 each schedule a retry and the sixth failure in a row finds 5 and stops, so
    // there is one first attempt and five retries.
    if (m_retryCount++ >= kMaxRetries) {
        qWarning() << "ExcludeFromCapture: 多次重试后仍无法获取 windowId，停止重试";
        m_retryCount = 0;
    } else {
        // With this as the timer's context, a pending retry is dropped when the item is destroyed.
        QTimer::singleShot(kRetryDelayMs, this, [this] {
            if (m_enabled)
                applyExcludeFromCapture();
        });
    }
    // The count must survive here; resetting it would make the retries endless.
    clearRegisteredWindow(false);
}

void ExcludeFromCapture::clearRegisteredWindow(bool resetRetryCount)
{
    if (resetRetryCount)
        m_retryCount = 0;
    if (m_registeredWindowId != 0)
        CaptureExclusionRegistry::removeWindow(m_registeredWindowId);
    m_registeredWindowId = 0;
}
