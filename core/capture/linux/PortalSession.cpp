/*
 * Tracks one portal session from before it exists until either side ends it. listen() connects to
 * the Closed signal on the bus thread and returns a handle whose deleter closes the session.
 * close() and onClosed() may race from different threads; the mutex and m_closed let only the
 * first of them take effect.
 */
#include "capture/linux/PortalSession.h"

#include "capture/linux/PortalBus.h"
#include "capture/linux/PortalNames.h"
#include "capture/linux/PortalRequest.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDebug>

PortalSession::PortalSession(std::shared_ptr<PortalBus> bus, QString path)
    : m_bus(std::move(bus))
    , m_path(std::move(path))
{
}

std::shared_ptr<PortalSession> PortalSession::listen(std::shared_ptr<PortalBus> bus, const QString& token)
{
    if (!bus)
        return nullptr;
    // Created without a parent, since Qt refuses to move an object that has one to another thread.
    auto* session = new PortalSession(bus, PortalRequest::objectPath(*bus, QStringLiteral("session"), token));
    session->moveToThread(bus->context()->thread());
    const bool listening = bus->run([session](QDBusConnection& connection) {
        connection.connect(PortalNames::service(), session->m_path, PortalNames::sessionInterface(),
                           QStringLiteral("Closed"), session, SLOT(onClosed(QVariantMap)));
    }, 5000);
    if (!listening) {
        session->deleteLater();
        return nullptr;
    }
    // The last handle closes the session and lets the object go on its own thread.
    return std::shared_ptr<PortalSession>(session, [](PortalSession* ended) {
        ended->close();
        ended->deleteLater();
    });
}

void PortalSession::setClosedHandler(std::function<void()> closed)
{
    {
        // Checking and storing under one lock leaves no gap for onClosed(): either it finds the
        // handler, or this finds m_closedByPortal set. A handler set after close() is kept but
        // never called.
        std::lock_guard lock(m_mutex);
        if (!m_closedByPortal) {
            m_closedHandler = std::move(closed);
            return;
        }
    }
    // The portal ended the session before anyone listened.
    if (closed)
        closed();
}

bool PortalSession::closedByPortal() const
{
    std::lock_guard lock(m_mutex);
    return m_closedByPortal;
}

void PortalSession::close()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        // Dropping the handler here means that the program's own close is not reported back to it,
        // and closedByPortal() stays false.
        m_closed = true;
        m_closedHandler = nullptr;
    }
    // The listening ends with the object; a Closed that still comes finds the session closed.
    const QString path = m_path;
    // The posted call holds its own copy of the path because the object may be deleted before it
    // runs.
    m_bus->post([path](QDBusConnection& connection) {
        connection.call(QDBusMessage::createMethodCall(PortalNames::service(), path, PortalNames::sessionInterface(),
                                                       QStringLiteral("Close")),
                        QDBus::NoBlock);
    });
}

void PortalSession::onClosed(const QVariantMap& details)
{
    Q_UNUSED(details);
    std::function<void()> handler;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        m_closed = true;
        m_closedByPortal = true;
        // Moved out so that it runs once, and after the lock is released: a handler that calls
        // closedByPortal() or close() would otherwise block on the mutex.
        handler = std::move(m_closedHandler);
    }
    qWarning() << "[Screen][Wayland] 屏幕共享会话已被桌面关闭:" << m_path;
    if (handler)
        handler();
}
