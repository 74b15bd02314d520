#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A sound server socket that takes every connection and never answers, as a hung server
// would. It serves from a thread of its own, so it counts connections even while the thread
// that made it is blocked.
class SilentSoundServer
{
public:
    SilentSoundServer() = default;
    ~SilentSoundServer();
    SilentSoundServer(const SilentSoundServer&) = delete;
    SilentSoundServer& operator=(const SilentSoundServer&) = delete;

    // Listens on a unix socket of its own; false when it could not.
    bool start();
    // PULSE_SERVER pointing at it.
    QStringList environment() const;
    QString address() const;

    // Connections taken so far, and of those, the ones the client has closed.
    int accepted() const;
    int closed() const;
    // Whether the connection taken as the number-th (from 0) has been closed by its client.
    bool isClosed(int number) const;

private:
    void serve();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<bool> m_closedConnections; // one for every connection taken, in order
};
