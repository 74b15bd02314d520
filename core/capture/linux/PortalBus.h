#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <functional>
#include <memory>

class QObject;
class QThread;

// The session-bus connection that the desktop portal is asked over, with a thread of its own
// whose event loop delivers the portal's signals; capture workers hand it work and wait for
// its answers, so no portal call runs on the GUI thread. One for the process.
class PortalBus
{
public:
    // The process's connection, made on first use from any thread; null when the
    // application object is gone (or was never made).
    static std::shared_ptr<PortalBus> shared();

    PortalBus(const PortalBus&) = delete;
    PortalBus& operator=(const PortalBus&) = delete;
    ~PortalBus();

    bool isConnected() const;
    // This connection's unique name (":1.42"), as portal object paths spell it ("1_42").
    QString senderPathElement() const;
    // The object that lives on the bus thread, as context and parent of signal receivers.
    QObject* context() const { return m_context; }
    bool isBusThread() const;

    // Runs work on the bus thread with the connection, soon; never waits.
    void post(std::function<void(QDBusConnection&)> work);
    // Runs work there and waits for it up to timeoutMs; false when it did not run in time.
    // Not from the bus thread itself, where it runs work at once.
    bool run(std::function<void(QDBusConnection&)> work, int timeoutMs);
    // Makes a method call and waits for its reply up to timeoutMs; an error message when none
    // came. Not from the bus thread.
    QDBusMessage call(const QDBusMessage& message, int timeoutMs);

private:
    PortalBus();
    void shutDown();

    QThread* m_thread = nullptr;
    QObject* m_context = nullptr;
    QDBusConnection m_connection;
};
