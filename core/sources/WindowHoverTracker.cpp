/*
 * Looks up the window under the pointer on a timer and keeps one record of it. While the pointer
 * stays on the same handle, the existing record is updated in place; a different window replaces
 * it and an empty result releases it. Each lookup yields a new record, which is either kept or
 * deleted here.
 */
#include "sources/WindowHoverTracker.h"

#include "capture/WindowList.h"

#include <QDebug>
#include <QTimer>

namespace {

// Pictures are left out: the lookup makes none.
bool sameWindow(const WindowInfo& a, const WindowInfo& b)
{
    return a.hwnd() == b.hwnd() && a.title() == b.title() && a.x() == b.x() && a.y() == b.y()
        && a.globalX() == b.globalX() && a.globalY() == b.globalY() && a.width() == b.width()
        && a.height() == b.height() && a.processName() == b.processName() && a.className() == b.className()
        && a.screenIndex() == b.screenIndex();
}

} // namespace

WindowHoverTracker::WindowHoverTracker(QObject* parent)
    : QObject(parent)
{
}

WindowHoverTracker::~WindowHoverTracker()
{
    stopTracking();
    // Still needed after stopTracking: updateHoveredWindowInfo can be called without tracking, and
    // stopTracking then returns early and leaves its record. Otherwise this deletes null.
    delete m_hoveredWindowInfo;
}

void WindowHoverTracker::startTracking(int intervalMs)
{
    if (m_isEnabled) {
        qDebug() << "窗口悬停追踪已经在运行中";
        return;
    }
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &WindowHoverTracker::updateHoveredWindowInfo);
    }
    m_timer->setInterval(intervalMs);
    m_timer->start();
    m_isEnabled = true;
    emit isEnabledChanged();
    qDebug() << "窗口悬停追踪已启动，检测间隔:" << intervalMs << "ms";
    // The first lookup runs at once instead of one interval later.
    updateHoveredWindowInfo();
}

void WindowHoverTracker::stopTracking()
{
    if (!m_isEnabled)
        return;
    // The timer exists here, because m_isEnabled becomes true only after it was created.
    m_timer->stop();
    m_isEnabled = false;
    emit isEnabledChanged();
    // Comes after isEnabledChanged, so handlers of that signal still see the last hovered window.
    releaseHoveredWindow();
    qDebug() << "窗口悬停追踪已停止";
}

WindowInfo* WindowHoverTracker::getWindowInfoAtCursor()
{
    return WindowList::windowAtCursor();
}

void WindowHoverTracker::updateHoveredWindowInfo()
{
    WindowInfo* found = getWindowInfoAtCursor();
    if (!found) {
        releaseHoveredWindow();
        return;
    }
    // The same window keeps its record, so QML bindings on it follow without a new object.
    if (m_hoveredWindowInfo && m_hoveredWindowInfo->hwnd() == found->hwnd()) {
        if (!sameWindow(*m_hoveredWindowInfo, *found))
            m_hoveredWindowInfo->copyFrom(*found);
        delete found;
        return;
    }
    // Deletion waits for the event loop, so bindings still holding the old record stay valid until
    // the signal below has moved them on.
    if (m_hoveredWindowInfo)
        m_hoveredWindowInfo->deleteLater();
    m_hoveredWindowInfo = found;
    emit hoveredWindowInfoChanged();
}

void WindowHoverTracker::releaseHoveredWindow()
{
    if (!m_hoveredWindowInfo)
        return;
    m_hoveredWindowInfo->deleteLater();
    m_hoveredWindowInfo = nullptr;
    emit hoveredWindowInfoChanged();
}
