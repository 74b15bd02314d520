#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QString>

class QLocalServer;
class QLockFile;

// The application object of both programs: the window platform (Xwayland in a Wayland
// session), identity, current folder, uptime clock, the single-instance guard (a lock file plus
// a local server named from a key) and the forwarding of left and right presses to QML.
class CKorvantaApplication : public QApplication
{
    Q_OBJECT
public:
    CKorvantaApplication(int& argc, char** argv);
    ~CKorvantaApplication() override;

    // Runs the guard for the key; afterwards isRunning() tells whether another process holds it
    // (that process has then been sent the running message).
    void initLocalConnection(const QString& key);
    bool isRunning() const;
    // Releases the lock and the local server.
    void appDisConnect();
    void sendRunningMessage();
    void newLocalServer();
    // Milliseconds since the object was built.
    qint64 uptimeMs() const;

    bool notify(QObject* receiver, QEvent* event) override;

signals:
    void showActionDeskSignal();
    void mousePressSignal(QString objectName, int buttons, int x, int y);

public slots:
    void newLocalConnection();

private:
    void releaseGuard();

    bool m_isRunning = false;
    QElapsedTimer m_uptime;
    QLocalServer* m_localServer = nullptr;
    QLockFile* m_lockFile = nullptr;
    QString m_serverName;
};
