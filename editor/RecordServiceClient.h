/*
 * Presents the recorder to QML and C++ as one object with readable state, invokable commands and
 * change signals. Call connectToServer first; registerAsClient may follow at once, since it waits
 * for the service by itself. Commands given while the service is unreachable are dropped with a
 * warning, not queued.
 */
#pragma once

#include <QObject>
#include <QRemoteObjectReplica>
#include <QString>

#include <memory>

class QRemoteObjectNode;
// Declared only, which keeps the generated replica header out of the files that include this one.
class RecordServiceReplica;

// The editor's side of the record service: registers the editor with the recorder (again each
// time a recorder publishes the service), passes the service's signals on and forwards calls
// while connected. Runs on the GUI thread.
class RecordServiceClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool connected READ isConnected NOTIFY connectedChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(int recordDuration READ recordDuration NOTIFY recordDurationChanged)
    Q_PROPERTY(int clientHandle READ clientHandle NOTIFY clientHandleChanged)
public:
    explicit RecordServiceClient(QObject* parent = nullptr);
    ~RecordServiceClient() override;

    bool isConnected() const;
    bool isRecording() const;
    bool isPaused() const;
    int recordDuration() const;
    int clientHandle() const;

    Q_INVOKABLE bool connectToServer(const QString& url);
    Q_INVOKABLE bool connectToServer();
    Q_INVOKABLE void disconnectFromServer();
    Q_INVOKABLE void registerAsClient(const QString& clientId, const QString& projectPath);
    Q_INVOKABLE void unregisterClient();
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void pauseRecording();
    Q_INVOKABLE void resumeRecording();
    Q_INVOKABLE void setConfig(const QString& key, const QString& value);
    Q_INVOKABLE QString getConfig(const QString& key);
    Q_INVOKABLE void notifyHistoryListChanged();

signals:
    void connectedChanged();
    void isRecordingChanged();
    void isPausedChanged();
    void recordDurationChanged();
    // Sent when a handle is received and also when it goes back to -1.
    void clientHandleChanged();
    void recordingStarted();
    void recordingStopped(QString filePath);
    void recordingPaused();
    void recordingResumed();
    void recordingError(QString errorMessage);
    void configUpdated(QString key, QString value);
    // Carries no path because requests for other projects are already filtered out.
    void activateWindowRequested();
    void historyListChanged();

private slots:
    void onStateChanged(QRemoteObjectReplica::State state, QRemoteObjectReplica::State oldState);
    void onInitialized();
    void onActivateWindow(QString projectPath);

private:
    void setConnected(bool connected);
    bool canForward() const;

    // Non-null from a successful connectToServer until disconnectFromServer; this pointer, not
    // m_connected, decides whether connecting again is refused.
    QRemoteObjectNode* m_node = nullptr;
    // A shared_ptr fixes its deleter where the pointer is handed over, so the incomplete type is
    // enough here.
    std::shared_ptr<RecordServiceReplica> m_replica;
    bool m_connected = false;
    // -1 while not registered.
    int m_clientHandle = -1;
    // Remembered with m_projectPath for registering again; if either is empty, initialization
    // registers nothing.
    QString m_clientId;
    QString m_projectPath;
};
