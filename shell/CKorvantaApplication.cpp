/*
 * Sets up the process-wide application object and lets one process per key run. A start first
 * tries the lock file, then probes the local server named after it; if either shows another
 * holder, it connects to that server and reports itself as running. Otherwise it listens there,
 * and each later connection makes it emit showActionDeskSignal after a delay. The lock file and
 * server are released together, and the server name must stay unchanged until then.
 */
#include "CKorvantaApplication.h"

#include "WindowPlatform.h"
#include "services/ApplicationIdentity.h"
#include "services/IInfoEvent.h"
#include "services/SingleInstanceName.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMouseEvent>
#include <QTextStream>
#include <QTimer>

namespace {
const int kLockWaitMs = 500;
const int kConnectWaitMs = 500;
const int kWriteWaitMs = 30000;
const int kReadWaitMs = 1000;
const int kShowDelayMs = 1000;
} // namespace

// The platform choice sits in the base initializer because QApplication loads its platform plugin
// while it is being constructed; in the body it would come too late.
CKorvantaApplication::CKorvantaApplication(int& argc, char** argv)
    : QApplication(WindowPlatform::applyBeforeApplication(argc), argv)
{
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    m_uptime.start();
    ApplicationIdentity::apply();
}

CKorvantaApplication::~CKorvantaApplication()
{
    // Deleting a QLockFile also unlocks it if it is held, so the lock is gone before the wait
    // below.
    delete m_lockFile;
    m_lockFile = nullptr;
    getInfoEvent()->waitForExit(30000);
}

// May be called repeatedly or with nothing held. The lock object is kept for the destructor or the
// next initLocalConnection() to delete.
void CKorvantaApplication::releaseGuard()
{
    if (m_lockFile && m_lockFile->isLocked())
        m_lockFile->unlock();
    if (m_localServer) {
        m_localServer->close();
        QLocalServer::removeServer(m_serverName);
        delete m_localServer;
        m_localServer = nullptr;
    }
}

void CKorvantaApplication::initLocalConnection(const QString& key)
{
    m_isRunning = false;
    // Runs before m_serverName changes, since it removes the old server by that name.
    releaseGuard();

    const QString lockPath = SingleInstanceName::lockFilePath(key);
    m_serverName = SingleInstanceName::serverNameForLockFile(lockPath);
    delete m_lockFile;
    m_lockFile = new QLockFile(lockPath);

    // A lock held elsewhere is retried once after stale-file removal, about 1 s of waiting in
    // total. With a permission error the lock cannot decide, so the server probe below does.
    if (!m_lockFile->tryLock(kLockWaitMs) && m_lockFile->error() != QLockFile::PermissionError) {
        m_lockFile->removeStaleLockFile();
        if (!m_lockFile->tryLock(kLockWaitMs)) {
            m_isRunning = true;
            sendRunningMessage();
            return;
        }
    }

    // Asked even when the lock was obtained: a process that answers on this name still counts as
    // running.
    QLocalSocket probe;
    probe.connectToServer(m_serverName, QIODevice::ReadWrite);
    if (probe.waitForConnected(kConnectWaitMs)) {
        probe.abort();
        m_isRunning = true;
        sendRunningMessage();
        return;
    }
    newLocalServer();
}

bool CKorvantaApplication::isRunning() const
{
    return m_isRunning;
}

void CKorvantaApplication::appDisConnect()
{
    m_isRunning = false;
    releaseGuard();
}

void CKorvantaApplication::sendRunningMessage()
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName, QIODevice::ReadWrite);
    // m_isRunning stays true here, so the caller still gives way although its message was not
    // delivered.
    if (!socket.waitForConnected(kConnectWaitMs)) {
        qWarning() << "Failed to connect to running instance:" << socket.errorString();
        return;
    }
    // The connection itself is the message.
    QTextStream stream(&socket);
    stream << QString();
    stream.flush();
    socket.waitForBytesWritten(kWriteWaitMs);
    socket.disconnectFromServer();
}

void CKorvantaApplication::newLocalServer()
{
    m_localServer = new QLocalServer(this);
    // Must precede listen(), because access options take effect when the socket is created.
    SingleInstanceName::restrictToUser(*m_localServer);
    connect(m_localServer, &QLocalServer::newConnection, this,
            &CKorvantaApplication::newLocalConnection);
    if (m_localServer->listen(m_serverName))
        return;
    // The probe has just had no answer, so the name is taken to be a leftover of a dead process:
    // it is removed and listening is tried once more.
    if (m_localServer->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(m_serverName);
        if (!m_localServer->listen(m_serverName))
            qCritical() << "QLocalServer listen failed after removeServer:"
                        << m_localServer->errorString();
        return;
    }
    qCritical() << "QLocalServer listen failed:" << m_localServer->errorString();
}

void CKorvantaApplication::newLocalConnection()
{
    QLocalSocket* socket = m_localServer ? m_localServer->nextPendingConnection() : nullptr;
    // Blocks the calling thread for up to 1 s if the sender neither writes nor hangs up.
    if (!socket)
        return;
    // What arrives carries no meaning; the wait ends when the sender hangs up.
    socket->waitForReadyRead(kReadWaitMs);
    socket->readAll();
    delete socket;
    QTimer::singleShot(kShowDelayMs, this, &CKorvantaApplication::showActionDeskSignal);
}

qint64 CKorvantaApplication::uptimeMs() const
{
    return m_uptime.elapsed();
}

bool CKorvantaApplication::notify(QObject* receiver, QEvent* event)
{
    // Seen before delivery, once for each receiver the press is sent to. Coordinates are the
    // receiver's own, rounded: 10.6 becomes 11. The event is then delivered as usual.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::MouseButton button = mouse->button();
        if (button == Qt::LeftButton || button == Qt::RightButton) {
            const QPointF position = mouse->position();
            emit mousePressSignal(receiver->objectName(), int(button), qRound(position.x()),
                                  qRound(position.y()));
        }
    }
    return QApplication::notify(receiver, event);
}
