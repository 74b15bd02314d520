/*
 * Publishes the recording state, a registry of clients and a key-value configuration to other
 * processes through Qt Remote Objects. The state lives in the properties of the generated base
 * class, and nothing can be reached remotely until initHost() succeeds. The start, stop, pause and
 * resume calls capture nothing themselves: they check the current state, change the flags and emit
 * a signal for listeners to act on. m_mutex guards the client table, the handle counter and the
 * configuration, but not the recording flags.
 */
#include "RecordServiceSourceImpl.h"

#include "services/SingleInstanceName.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRemoteObjectHost>

RecordServiceSourceImpl::RecordServiceSourceImpl(QObject* parent)
    : RecordServiceSimpleSource(parent)
{
    setIsRecording(false);
    setIsPaused(false);
    setRecordDuration(0);
    setClientCount(0);
    qDebug() << "[RecordServiceSourceImpl] Created";
}

RecordServiceSourceImpl::~RecordServiceSourceImpl()
{
    {
        QMutexLocker lock(&m_mutex);
        m_clients.clear();
    }
    // The host is a child object, which QObject's destructor would delete only after this class
    // and its generated base are gone. Ending it here withdraws the service while the object is
    // still whole.
    if (m_host) {
        m_host->disableRemoting(this);
        delete m_host;
        m_host = nullptr;
    }
    qDebug() << "[RecordServiceSourceImpl] Destroyed";
}

bool RecordServiceSourceImpl::initHost(const QString& url)
{
    // A second call keeps the existing host and reports success, even if it names another url.
    if (m_host) {
        qWarning() << "[RecordServiceSourceImpl] Host already initialized";
        return true;
    }
    m_host = new QRemoteObjectHost(this);
    const QUrl address = SingleInstanceName::resolveLocalAddress(QUrl(url));
    // BuiltInSchemasOnly makes a scheme unknown to Qt fail here, where it would otherwise be left
    // to an external transport.
    if (!m_host->setHostUrl(address, QRemoteObjectHost::BuiltInSchemasOnly)) {
        qWarning() << "[RecordServiceSourceImpl] Failed to set host URL:" << url;
        delete m_host;
        m_host = nullptr;
        return false;
    }
    // Qt Remote Objects cannot listen for this user alone; its folder is this user's, and the
    // socket itself is made so right after.
    if (address.scheme() == QLatin1String("local"))
        SingleInstanceName::restrictSocketToUser(address.path());
    if (!m_host->enableRemoting(this)) {
        qWarning() << "[RecordServiceSourceImpl] Failed to enable remoting";
        // Clearing the pointer lets a later call try again; left set, it would make that call
        // return true without a working host.
        delete m_host;
        m_host = nullptr;
        return false;
    }
    qDebug() << "[RecordServiceSourceImpl] Host initialized at:" << url;
    return true;
}

// Takes no lock itself: registerClient and unregisterClient call it while they hold m_mutex.
void RecordServiceSourceImpl::updateClientCount()
{
    setClientCount(int(m_clients.size()));
}

int RecordServiceSourceImpl::registerClient(QString clientId, QString projectPath)
{
    int handle = 0;
    {
        QMutexLocker lock(&m_mutex);
        // The counter only goes up and unregistering does not give a number back, so an old handle
        // does not come to mean a newer client.
        handle = m_nextHandle++;
        m_clients.insert(handle, ClientInfo{clientId, projectPath});
        updateClientCount();
    }
    // Emitted once the lock is released, so a directly connected slot can call
    // getClientProjectPath() with the new handle.
    emit clientRegistered(handle, clientId, projectPath);
    qDebug() << "[RecordServiceSourceImpl] Client registered:" << clientId << "handle:" << handle
             << "path:" << projectPath;
    return handle;
}

void RecordServiceSourceImpl::unregisterClient(int clientHandle)
{
    QString clientId;
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_clients.constFind(clientHandle);
        if (found == m_clients.constEnd()) {
            qWarning() << "[RecordServiceSourceImpl] Client not found:" << clientHandle;
            return;
        }
        // Copied before the erase, as the log line below still needs the id when the entry is
        // gone.
        clientId = found->clientId;
        m_clients.erase(found);
        updateClientCount();
    }
    emit clientUnregistered(clientHandle);
    qDebug() << "[RecordServiceSourceImpl] Client unregistered:" << clientId << "handle:" << clientHandle;
}

QString RecordServiceSourceImpl::getClientProjectPath(int clientHandle)
{
    QMutexLocker lock(&m_mutex);
    // An unknown handle gives an empty path, the same answer as for a client registered without
    // one.
    return m_clients.value(clientHandle).projectPath;
}

// Stores the value without a signal, so others see it when they call getConfig();
// broadcastConfig() stores and announces it.
void RecordServiceSourceImpl::setConfig(QString key, QString value)
{
    {
        QMutexLocker lock(&m_mutex);
        m_config.insert(key, value);
    }
    qDebug() << "[RecordServiceSourceImpl] Config set:" << key << "=" << value;
}

void RecordServiceSourceImpl::broadcastConfig(const QString& key, const QString& value)
{
    {
        QMutexLocker lock(&m_mutex);
        m_config.insert(key, value);
    }
    emit configUpdated(key, value);
    qDebug() << "[RecordServiceSourceImpl] Broadcast config:" << key << "=" << value;
}

QString RecordServiceSourceImpl::getConfig(QString key)
{
    QMutexLocker lock(&m_mutex);
    return m_config.value(key);
}

void RecordServiceSourceImpl::notifyHistoryListChanged()
{
    qDebug() << "[RecordServiceSourceImpl] History list changed, broadcasting to all clients";
    emit historyListChanged();
}

bool RecordServiceSourceImpl::startRecording()
{
    if (isRecording()) {
        qWarning() << "[RecordServiceSourceImpl] Already recording";
        return false;
    }
    // Both flags are set before the signal, so a directly connected listener already reads the new
    // state.
    setIsRecording(true);
    setIsPaused(false);
    emit recordingStarted();
    qDebug() << "[RecordServiceSourceImpl] Recording started";
    return true;
}

bool RecordServiceSourceImpl::stopRecording()
{
    if (!isRecording()) {
        qWarning() << "[RecordServiceSourceImpl] Not recording";
        return false;
    }
    setIsRecording(false);
    // Stopping is allowed while paused, so the flag is cleared too; otherwise the service would
    // count as paused with no recording.
    setIsPaused(false);
    emit recordingStopped(QString());
    qDebug() << "[RecordServiceSourceImpl] Recording stopped";
    return true;
}

bool RecordServiceSourceImpl::pauseRecording()
{
    // A second pause is refused and emits nothing, so recordingPaused marks a real change of
    // state.
    if (!isRecording() || isPaused()) {
        qWarning() << "[RecordServiceSourceImpl] Cannot pause";
        return false;
    }
    setIsPaused(true);
    emit recordingPaused();
    qDebug() << "[RecordServiceSourceImpl] Recording paused";
    return true;
}

bool RecordServiceSourceImpl::resumeRecording()
{
    if (!isRecording() || !isPaused()) {
        qWarning() << "[RecordServiceSourceImpl] Cannot resume";
        return false;
    }
    setIsPaused(false);
    emit recordingResumed();
    qDebug() << "[RecordServiceSourceImpl] Recording resumed";
    return true;
}
