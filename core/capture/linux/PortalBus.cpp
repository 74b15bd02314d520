#include "capture/linux/PortalBus.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDebug>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace {
std::mutex g_sharedMutex;
std::shared_ptr<PortalBus> g_shared;
bool g_routineAdded = false;

// Ends the connection while the application object still exists, which QtDBus needs.
void endSharedBus()
{
    std::shared_ptr<PortalBus> ended;
    {
        std::lock_guard lock(g_sharedMutex);
        ended = std::move(g_shared);
    }
}
}

std::shared_ptr<PortalBus> PortalBus::shared()
{
    std::lock_guard lock(g_sharedMutex);
    if (g_shared)
        return g_shared;
    if (!QCoreApplication::instance() || QCoreApplication::closingDown())
        return nullptr;
    if (!g_routineAdded) {
        g_routineAdded = true;
        qAddPostRoutine(endSharedBus);
    }
    g_shared.reset(new PortalBus);
    return g_shared;
}

PortalBus::PortalBus()
    : m_connection(QStringLiteral("korvanta-portal-unconnected"))
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("com.korvanta.portal.bus"));
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    m_thread->start();
    // A connection of its own: its name owns the portal sessions, which end with it.
    m_connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("korvanta-portal"));
    if (!m_connection.isConnected())
        qWarning() << "[Screen][Wayland] 无法连接会话总线:" << m_connection.lastError().message();
}

PortalBus::~PortalBus()
{
    shutDown();
}

void PortalBus::shutDown()
{
    if (!m_thread)
        return;
    // The receivers go on their own thread as it finishes, then the thread, then the connection.
    m_context->deleteLater();
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_context = nullptr;
    QDBusConnection::disconnectFromBus(QStringLiteral("korvanta-portal"));
}

bool PortalBus::isConnected() const
{
    return m_connection.isConnected();
}

QString PortalBus::senderPathElement() const
{
    QString name = m_connection.baseService();
    if (name.startsWith(QLatin1Char(':')))
        name.remove(0, 1);
    return name.replace(QLatin1Char('.'), QLatin1Char('_'));
}

bool PortalBus::isBusThread() const
{
    return QThread::currentThread() == m_thread;
}

void PortalBus::post(std::function<void(QDBusConnection&)> work)
{
    QMetaObject::invokeMethod(m_context, [this, work = std::move(work)] { work(m_connection); }, Qt::QueuedConnection);
}

bool PortalBus::run(std::function<void(QDBusConnection&)> work, int timeoutMs)
{
    if (isBusThread()) {
        work(m_connection);
        return true;
    }
    // The caller's wait and the work's start meet under one lock: work that has begun is
    // waited for, work not begun in time never runs (what it refers to is gone then).
    struct Done
    {
        std::mutex mutex;
        std::condition_variable changed;
        enum { Waiting, Running, Ran, Abandoned } state = Waiting;
    };
    auto done = std::make_shared<Done>();
    post([done, work = std::move(work)](QDBusConnection& connection) {
        {
            std::lock_guard lock(done->mutex);
            if (done->state == Done::Abandoned)
                return;
            done->state = Done::Running;
        }
        done->changed.notify_all();
        work(connection);
        {
            std::lock_guard lock(done->mutex);
            done->state = Done::Ran;
        }
        done->changed.notify_all();
    });
    std::unique_lock lock(done->mutex);
    if (done->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done->state != Done::Waiting; })) {
        done->changed.wait(lock, [&] { return done->state == Done::Ran; });
        return true;
    }
    done->state = Done::Abandoned;
    return false;
}

QDBusMessage PortalBus::call(const QDBusMessage& message, int timeoutMs)
{
    struct Reply
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<QDBusMessage> message;
    };
    auto reply = std::make_shared<Reply>();
    post([this, reply, message, timeoutMs](QDBusConnection& connection) {
        auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(message, timeoutMs), m_context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_context, [reply](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            {
                std::lock_guard lock(reply->mutex);
                reply->message = finished->reply();
            }
            reply->changed.notify_all();
        });
    });
    std::unique_lock lock(reply->mutex);
    // The call's own time-out answers first; the margin covers a bus thread slow to begin.
    if (!reply->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs + 1000), [&] { return reply->message.has_value(); }))
        return message.createErrorReply(QDBusError::Timeout, QStringLiteral("no reply"));
    return *reply->message;
}
