#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class PipeWireSoundServer;

// A PulseAudio server of one test's own, with only the modules given (no sinks unless a module
// makes one), for tests that need a sound world the shared server does not have; in the sound
// tests' run on PipeWire, PipeWire's server with the same modules. Programs reach it through the
// environment entries of environment().
class PrivateSoundServer
{
public:
    // Each line a module and its arguments, as in a default.pa "load-module" line.
    explicit PrivateSoundServer(const QStringList& modules);
    ~PrivateSoundServer();

    // A server on a local socket (anyone of this user is let in); false when it did not come up.
    bool start(int timeoutMs = 20000);
    // A server on a loopback TCP port that lets in only clients that show its cookie (always
    // PulseAudio: PipeWire's server asks for no cookie).
    bool startWithCookie(int timeoutMs = 20000);
    // Kills the server as a crash would (SIGKILL) and waits until it is gone.
    void kill();
    // Starts it again as it was started, on the same address; false when it did not come up.
    bool restart(int timeoutMs = 20000);

    QString address() const { return m_address; }
    // The cookie clients must show (startWithCookie).
    QString cookiePath() const;
    // PULSE_SERVER (and PIPEWIRE_RUNTIME_DIR for PipeWire's server), and the given cookie file for
    // clients when one is given.
    QStringList environment(const QString& clientCookie = QString()) const;
    // pactl against this server; its output, empty when it failed.
    QString pactl(const QStringList& arguments) const;
    // Stops the server's process, or lets it go on (SIGSTOP, SIGCONT): while stopped it takes
    // connections and answers nothing, as a busy server would. PulseAudio's server only.
    void setPaused(bool paused);

private:
    bool launch(const QString& protocolModule, const QString& address, int timeoutMs);

    QStringList m_modules;
    QString m_protocolModule;
    // A short name: the socket's path must fit a local socket address, whatever the test's name.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/pa-XXXXXX")};
    QProcess m_server;
    QString m_address;
    std::unique_ptr<PipeWireSoundServer> m_pipewire;
    bool m_pipewireRunning = false;
};
