#include "FloatingWindowHints.h"

#include <QPlatformSurfaceEvent>
#include <QQmlContext>
#include <QQuickWindow>

FloatingWindowHints::FloatingWindowHints(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
    connect(this, &QQuickItem::windowChanged, this, &FloatingWindowHints::watch);
}

void FloatingWindowHints::watch(QQuickWindow* window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (!window)
        return;
    window->installEventFilter(this);
    if (window->handle())
        apply();
}

bool FloatingWindowHints::eventFilter(QObject* watched, QEvent* event)
{
    // The native window exists from here on, and Qt maps it only after the show event.
    const bool created = event->type() == QEvent::PlatformSurface
        && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated;
    if (watched == m_window && (created || event->type() == QEvent::Show))
        apply();
    return false;
}

void FloatingWindowHints::apply()
{
    if (!m_window || !m_window->handle() || !(m_window->flags() & Qt::WindowStaysOnTopHint))
        return;
    const QQmlContext* context = qmlContext(this);
    QObject* bridge = context ? qvariant_cast<QObject*>(context->contextProperty(QStringLiteral("gNativeEvent"))) : nullptr;
    // Called by name, as QML does: the bridge lives in the program, not in this library.
    if (bridge)
        QMetaObject::invokeMethod(bridge, "setCollectionBehavior", Q_ARG(QWindow*, m_window.data()), Q_ARG(bool, true));
}
