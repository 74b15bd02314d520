#pragma once

#include "rep_RecordService_source.h"

#include <QMap>
#include <QMutex>
#include <QString>

class QRemoteObjectHost;

// The recorder's record service: editors register with it, and every process announces a
// change of the project history through it. Its recording slots only change its own
// properties. Lives on the GUI thread; the mutex guards the registry, the next handle and the
// configuration map.
class RecordServiceSourceImpl : public RecordServiceSimpleSource
{
    Q_OBJECT
public:
    explicit RecordServiceSourceImpl(QObject* parent = nullptr);
    ~RecordServiceSourceImpl() override;

    // Publishes the service at the address ("local:recordservice" resolves to a per-user path).
    bool initHost(const QString& url);

    Q_INVOKABLE void broadcastConfig(const QString& key, const QString& value);
    Q_INVOKABLE QString getClientProjectPath(int clientHandle);

public slots:
    bool startRecording() override;
    bool stopRecording() override;
    bool pauseRecording() override;
    bool resumeRecording() override;
    int registerClient(QString clientId, QString projectPath) override;
    void unregisterClient(int clientHandle) override;
    void setConfig(QString key, QString value) override;
    QString getConfig(QString key) override;
    void notifyHistoryListChanged() override;

signals:
    void clientRegistered(int handle, QString clientId, QString projectPath);
    void clientUnregistered(int handle);

private:
    struct ClientInfo {
        QString clientId;
        QString projectPath;
    };
    void updateClientCount();

    QRemoteObjectHost* m_host = nullptr;
    QMap<int, ClientInfo> m_clients;
    int m_nextHandle = 1;
    QMap<QString, QString> m_config;
    QMutex m_mutex;
};
