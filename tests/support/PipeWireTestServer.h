#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The PipeWire server a test's streams meet on: the test rig's where it runs one
// (KORVANTA_PIPEWIRE_RUNTIME_DIR), else one of the test's own, with WirePlumber linking the
// streams and a session bus for it, gone with the object.
class PipeWireTestServer
{
public:
    PipeWireTestServer() = default;
    ~PipeWireTestServer();

    PipeWireTestServer(const PipeWireTestServer&) = delete;
    PipeWireTestServer& operator=(const PipeWireTestServer&) = delete;

    // False, with what failed, when no server could be had.
    bool start(QString* error);
    QString runtimeDir() const { return m_runtimeDir; }
    // A new connection to the server, as a portal's OpenPipeWireRemote hands one over; the
    // caller owns it. -1 on failure.
    int openRemote() const { return connectTo(m_runtimeDir); }

    static int connectTo(const QString& runtimeDir);

private:
    // The end of each process's log, for a failure's message.
    QString logTails() const;
    bool launch(QProcess& process, const QString& program, const QStringList& arguments, QString* error);

    QString m_runtimeDir;
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_bus;
    QProcess m_pipewire;
    QProcess m_wireplumber;
};
