/*
 * Holds one Qt Remote Objects node and one replica of the recorder's service, and turns them into
 * a plain object for the editor. connectToServer builds both and returns before the service has
 * answered; the replica's stateChanged and initialized signals then drive m_connected. Property
 * reads come from the replica, calls go out through canForward, and the service's signals are
 * relayed one to one. The client id and project path given to registerAsClient are remembered, so
 * registration can wait for the service and be repeated when it comes back.
 */
#include "RecordServiceClient.h"

#include "rep_RecordService_replica.h"
#include "services/SingleInstanceName.h"

#include <QDebug>
#include <QMetaEnum>
#include <QRemoteObjectNode>
#include <QRemoteObjectPendingCallWatcher>

namespace {
const char kDefaultAddress[] = "local:recordservice";
// Milliseconds that getConfig may block its caller: 30000 is half a minute.
const int kConfigWaitMs = 30000;
} // namespace

RecordServiceClient::RecordServiceClient(QObject* parent)
    : QObject(parent)
{
    qDebug() << "[RecordServiceClient] Created";
}

// Disconnecting here tells the service about a registered client while the replica still exists.
// It may still emit clientHandleChanged and connectedChanged.
RecordServiceClient::~RecordServiceClient()
{
    disconnectFromServer();
    qDebug() << "[RecordServiceClient] Destroyed";
}

// True while the replica is valid. A successful connectToServer alone does not make it true.
bool RecordServiceClient::isConnected() const
{
    return m_connected;
}

// Reads the property value held by the replica, without a round trip to the service; with no
// replica the answer is false.
bool RecordServiceClient::isRecording() const
{
    return m_replica ? m_replica->isRecording() : false;
}

bool RecordServiceClient::isPaused() const
{
    return m_replica ? m_replica->isPaused() : false;
}

int RecordServiceClient::recordDuration() const
{
    return m_replica ? m_replica->recordDuration() : 0;
}

int RecordServiceClient::clientHandle() const
{
    return m_clientHandle;
}

bool RecordServiceClient::connectToServer()
{
    return connectToServer(QString::fromLatin1(kDefaultAddress));
}

// True means that the node and replica are set up, not that the service has answered. While a node
// exists the url is ignored, so changing the address needs disconnectFromServer first. Both
// failure paths put m_node back to null, which lets a later call try again.
bool RecordServiceClient::connectToServer(const QString& url)
{
    if (m_node) {
        qWarning() << "[RecordServiceClient] Already connected";
        return true;
    }
    m_node = new QRemoteObjectNode(this);
    if (!m_node->connectToNode(SingleInstanceName::resolveLocalAddress(QUrl(url)))) {
        qWarning() << "[RecordServiceClient] Failed to connect to:" << url;
        delete m_node;
        m_node = nullptr;
        return false;
    }
    // acquire hands over ownership of a replica that fills in later, once the service's data
    // arrives.
    m_replica.reset(m_node->acquire<RecordServiceReplica>());
    if (!m_replica) {
        qWarning() << "[RecordServiceClient] Failed to acquire replica";
        delete m_node;
        m_node = nullptr;
        return false;
    }
    RecordServiceReplica* replica = m_replica.get();
    // These connections are made before control returns to the event loop, so the first
    // initialization is not missed. State, initialization and window activation go to slots
    // because they need a decision here; the rest is passed on signal to signal.
    connect(replica, &QRemoteObjectReplica::stateChanged, this, &RecordServiceClient::onStateChanged);
    connect(replica, &QRemoteObjectReplica::initialized, this, &RecordServiceClient::onInitialized);
    connect(replica, &RecordServiceReplica::recordingStarted, this, &RecordServiceClient::recordingStarted);
    connect(replica, &RecordServiceReplica::recordingStopped, this, &RecordServiceClient::recordingStopped);
    connect(replica, &RecordServiceReplica::recordingPaused, this, &RecordServiceClient::recordingPaused);
    connect(replica, &RecordServiceReplica::recordingResumed, this, &RecordServiceClient::recordingResumed);
    connect(replica, &RecordServiceReplica::recordingError, this, &RecordServiceClient::recordingError);
    connect(replica, &RecordServiceReplica::configUpdated, this, &RecordServiceClient::configUpdated);
    connect(replica, &RecordServiceReplica::activateWindow, this, &RecordServiceClient::onActivateWindow);
    connect(replica, &RecordServiceReplica::historyListChanged, this, &RecordServiceClient::historyListChanged);
    connect(replica, &RecordServiceReplica::isRecordingChanged, this, &RecordServiceClient::isRecordingChanged);
    connect(replica, &RecordServiceReplica::isPausedChanged, this, &RecordServiceClient::isPausedChanged);
    connect(replica, &RecordServiceReplica::recordDurationChanged, this, &RecordServiceClient::recordDurationChanged);
    qDebug() << "[RecordServiceClient] Connecting to:" << url;
    return true;
}

// Can be called with nothing connected, as the destructor may do: each step then has no effect.
// The id and project path are kept, so a later connectToServer registers again by itself from
// onInitialized.
void RecordServiceClient::disconnectFromServer()
{
    // Must come first, since unregistering needs the live replica. Only a handle of 0 or more was
    // given by the service.
    if (m_clientHandle >= 0 && m_replica) {
        m_replica->unregisterClient(m_clientHandle);
        m_clientHandle = -1;
        emit clientHandleChanged();
    }
    // Cuts the signals to this object before the teardown, so that the dying replica cannot call
    // onStateChanged halfway through. setConnected(false) below reports the change instead.
    if (m_replica)
        m_replica->disconnect(this);
    // The replica works through the node, so it is released before the node is deleted.
    m_replica.reset();
    delete m_node;
    m_node = nullptr;
    setConnected(false);
    qDebug() << "[RecordServiceClient] Disconnected";
}

// Emits on a real change only. onStateChanged and onInitialized can both report true for the same
// connection, and listeners then hear of it once.
void RecordServiceClient::setConnected(bool connected)
{
    if (m_connected == connected)
        return;
    m_connected = connected;
    emit connectedChanged();
}

void RecordServiceClient::onStateChanged(QRemoteObjectReplica::State state, QRemoteObjectReplica::State)
{
    qDebug() << "[RecordServiceClient] State changed:"
             << QMetaEnum::fromType<QRemoteObjectReplica::State>().valueToKey(state);
    // Valid alone counts as connected. When the service goes away the replica turns Suspect, which
    // gives false here and makes canForward refuse calls until it is Valid again.
    setConnected(state == QRemoteObjectReplica::Valid);
}

void RecordServiceClient::onInitialized()
{
    qDebug() << "[RecordServiceClient] Replica initialized";
    // Has to precede the registration: registerAsClient returns without calling the service while
    // m_connected is false.
    setConnected(true);
    // Both must be known, so an editor that never asked to register is left alone. The arguments
    // refer to the members that registerAsClient assigns, which QString's self-assignment allows.
    if (!m_clientId.isEmpty() && !m_projectPath.isEmpty())
        registerAsClient(m_clientId, m_projectPath);
}

// Stores the id and path before looking at the connection. At startup the editor calls this right
// after connectToServer, when m_connected is normally still false: the values are kept, the call
// returns, and onInitialized repeats it with them.
void RecordServiceClient::registerAsClient(const QString& clientId, const QString& projectPath)
{
    m_clientId = clientId;
    m_projectPath = projectPath;
    qDebug() << "[RecordServiceClient] registerAsClient called, clientId:" << clientId
             << "projectPath:" << projectPath << "connected:" << m_connected;
    if (!m_replica || !m_connected) {
        qDebug() << "[RecordServiceClient] Not connected yet, will register when initialized";
        return;
    }
    // The handle comes back asynchronously, so clientHandle() does not change until the answer
    // arrives. The watcher is a child of this object and the handler has it as context, so neither
    // outlives the client.
    auto* watcher = new QRemoteObjectPendingCallWatcher(m_replica->registerClient(clientId, projectPath), this);
    connect(watcher, &QRemoteObjectPendingCallWatcher::finished, this,
            [this](QRemoteObjectPendingCallWatcher* call) {
                if (call->error() != QRemoteObjectPendingCall::NoError) {
                    qWarning() << "[RecordServiceClient] Registration failed";
                } else {
                    m_clientHandle = call->returnValue().toInt();
                    emit clientHandleChanged();
                    qDebug() << "[RecordServiceClient] Registered, handle:" << m_clientHandle;
                }
                // deleteLater, because the watcher is still emitting the signal that runs this
                // handler.
                call->deleteLater();
            });
}

void RecordServiceClient::unregisterClient()
{
    // A handle below 0 means there is nothing to unregister, so a second call in a row does
    // nothing.
    if (!m_replica || m_clientHandle < 0)
        return;
    m_replica->unregisterClient(m_clientHandle);
    m_clientHandle = -1;
    emit clientHandleChanged();
    qDebug() << "[RecordServiceClient] Unregistered";
}

// The guard for forwarded calls. A replica can exist without being valid, hence both tests. It
// logs the refusal itself, so callers simply return.
bool RecordServiceClient::canForward() const
{
    if (m_replica && m_connected)
        return true;
    qWarning() << "[RecordServiceClient] Not connected";
    return false;
}

// Sends the request and does not wait for a result. Recording changes come back later through
// relayed signals such as recordingStarted and recordingError; the other recording commands work
// alike.
void RecordServiceClient::startRecording()
{
    if (!canForward())
        return;
    m_replica->startRecording();
    qDebug() << "[RecordServiceClient] startRecording called";
}

void RecordServiceClient::stopRecording()
{
    if (!canForward())
        return;
    m_replica->stopRecording();
    qDebug() << "[RecordServiceClient] stopRecording called";
}

void RecordServiceClient::pauseRecording()
{
    if (!canForward())
        return;
    m_replica->pauseRecording();
    qDebug() << "[RecordServiceClient] pauseRecording called";
}

void RecordServiceClient::resumeRecording()
{
    if (!canForward())
        return;
    m_replica->resumeRecording();
    qDebug() << "[RecordServiceClient] resumeRecording called";
}

void RecordServiceClient::setConfig(const QString& key, const QString& value)
{
    if (!canForward())
        return;
    m_replica->setConfig(key, value);
}

// Blocks the calling thread until the service answers or kConfigWaitMs runs out. An empty string
// can mean not connected, no answer in time, or a value that is itself empty; the caller cannot
// tell these apart.
QString RecordServiceClient::getConfig(const QString& key)
{
    if (!canForward())
        return QString();
    QRemoteObjectPendingReply<QString> reply = m_replica->getConfig(key);
    if (!reply.waitForFinished(kConfigWaitMs))
        return QString();
    return reply.returnValue();
}

void RecordServiceClient::notifyHistoryListChanged()
{
    if (!canForward())
        return;
    qDebug() << "[RecordServiceClient] Notifying history list changed";
    m_replica->notifyHistoryListChanged();
}

void RecordServiceClient::onActivateWindow(QString projectPath)
{
    qDebug() << "[RecordServiceClient] onActivateWindow received, projectPath:" << projectPath
             << "m_projectPath:" << m_projectPath;
    // Compares the text exactly, so the service must name the path as it was registered:
    // "/a/x.korvanta" does not match "/a/./x.korvanta". Requests for other projects are dropped.
    if (projectPath == m_projectPath) {
        qDebug() << "[RecordServiceClient] Activate window requested for:" << projectPath;
        emit activateWindowRequested();
    } else {
        qDebug() << "[RecordServiceClient] Path mismatch, ignoring";
    }
}
