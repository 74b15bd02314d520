#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>

class PortalBus;

// A portal session, listened to from before it exists (its path follows from its token): the
// portal may end it at any time (Closed), and the program ends it with Close when done. It
// lives on the bus thread; the handle's last owner closes it.
class PortalSession : public QObject
{
    Q_OBJECT

public:
    // Listens for the end of the session that token will name; null when the bus is gone.
    static std::shared_ptr<PortalSession> listen(std::shared_ptr<PortalBus> bus, const QString& token);

    QString path() const { return m_path; }
    // Runs once, on the bus thread, if the portal ends the session before close() (at once, on
    // the calling thread, when it already has).
    void setClosedHandler(std::function<void()> closed);
    bool closedByPortal() const;
    // Ends the session for the portal; never waits. Idempotent.
    void close();

private slots:
    void onClosed(const QVariantMap& details);

private:
    PortalSession(std::shared_ptr<PortalBus> bus, QString path);

    const std::shared_ptr<PortalBus> m_bus;
    const QString m_path;
    mutable std::mutex m_mutex;
    std::function<void()> m_closedHandler;
    bool m_closed = false;
    bool m_closedByPortal = false;
};
