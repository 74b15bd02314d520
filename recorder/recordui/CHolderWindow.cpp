#include "CHolderWindow.h"

#include "WindowInputShape.h"

#include <QTimer>

CHolderWindow::CHolderWindow(QWindow* parent)
    : QQuickWindow(parent)
{
    init();
}

CHolderWindow::CHolderWindow(QQuickRenderControl* renderControl)
    : QQuickWindow(renderControl)
{
    init();
}

void CHolderWindow::init()
{
    // A child of the window: destroying the window cancels a pending rebuild.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kRebuildDelayMs);
    connect(m_timer, &QTimer::timeout, this, &CHolderWindow::rebuildMask);
    // The shape is set on the native window, which a hide and show may make anew.
    connect(this, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible && m_rebuildCount > 0)
            WindowInputShape::set(this, m_inputRegion);
    });
}

QSize CHolderWindow::size() const
{
    return geometry().size();
}

void CHolderWindow::setBorderMask(const QRectF& rect, double width)
{
    m_borderRect = rect;
    m_borderWidth = width;
    m_wholeWindow = false;
    scheduleRebuild();
}

// The extra rectangles are stored grown by one on every side, zero while hidden.
void CHolderWindow::setExtraRect(QRectF& slot, const QRectF& rect, bool visible)
{
    slot = visible ? rect.adjusted(-1, -1, 1, 1) : QRectF();
    m_wholeWindow = false;
    scheduleRebuild();
}

void CHolderWindow::setCenterMask(const QRectF& rect, bool visible)
{
    setExtraRect(m_centerRect, rect, visible);
}

void CHolderWindow::setInfoMask(const QRectF& rect, bool visible)
{
    setExtraRect(m_infoRect, rect, visible);
}

void CHolderWindow::setConfirmMask(const QRectF& rect, bool visible)
{
    setExtraRect(m_confirmRect, rect, visible);
}

void CHolderWindow::clearMask()
{
    m_wholeWindow = true;
    scheduleRebuild();
}

void CHolderWindow::scheduleRebuild()
{
    // Setting a window's shape is costly and the overlay may move its rectangles on every
    // mouse move: one rebuild per interval, from the latest state.
    if (m_pending)
        return;
    m_pending = true;
    m_timer->start();
}

void CHolderWindow::rebuildMask()
{
    m_pending = false;
    const QSize size = geometry().size();
    QRegion region;
    if (m_wholeWindow) {
        m_wholeWindow = false;
        region = QRegion(0, 0, size.width(), size.height());
    } else if (m_borderRect.width() > 0 && m_borderRect.height() > 0) {
        const double w = m_borderWidth;
        const QRectF inner(m_borderRect.x() + w, m_borderRect.y() + w, m_borderRect.width() - 2 * w,
                           m_borderRect.height() - 2 * w);
        region = QRegion(m_borderRect.toRect()).subtracted(QRegion(inner.toRect()));
        for (const QRectF& rect : {m_centerRect, m_infoRect, m_confirmRect}) {
            if (rect.width() > 0 && rect.height() > 0)
                region += rect.toRect();
        }
    } else {
        // One pixel in the middle: in effect every click goes through to the windows below.
        region = QRegion(size.width() / 2, size.height() / 2, 1, 1);
    }
    m_inputRegion = region;
    ++m_rebuildCount;
    WindowInputShape::set(this, region);
}
