#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class QProcess;

// PipeWire's sound server of one test's own: a session bus, pipewire, WirePlumber and
// pipewire-pulse with their files under a folder the caller gives (their sockets in a runtime
// folder of their own), pipewire-pulse listening on the socket the caller names.
// The PrivateSoundServer's flavour for the sound tests' run on PipeWire.
class PipeWireSoundServer
{
public:
    explicit PipeWireSoundServer(const QString& folder);
    ~PipeWireSoundServer();

    PipeWireSoundServer(const PipeWireSoundServer&) = delete;
    PipeWireSoundServer& operator=(const PipeWireSoundServer&) = delete;

    // Whether the tests run on PipeWire's server (scripts/test sets KORVANTA_TEST_SOUND_SERVER).
    static bool wanted();

    // Starts the servers with pipewire-pulse on socketPath and loads the modules (each line a
    // module and its arguments, as in a default.pa "load-module" line); false when they did not
    // come up in time. Starting again after kill() makes the same server on the same socket.
    bool start(const QString& socketPath, const QStringList& modules, int timeoutMs);
    // Kills every process of the server as a crash would (SIGKILL) and waits until they are gone.
    void kill();
    // The folder holding pipewire-0, for PIPEWIRE_RUNTIME_DIR.
    QString runtimeDir() const { return m_runtime.path(); }

private:
    QProcess* launch(const QString& program, const QStringList& arguments);
    bool loadModule(const QString& line, const QString& address);
    QStringList environment() const;

    QString m_folder;
    QTemporaryDir m_runtime;
    QString m_socketPath;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    // The sox processes that feed sine sources.
    std::vector<std::unique_ptr<QProcess>> m_feeds;
};
