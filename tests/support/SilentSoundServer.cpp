/*
 * Takes connections on a unix socket and discards what they send without writing back. start()
 * prepares the socket and a wake pipe, then runs serve() on a thread that alone handles the client
 * descriptors. The counting methods share only m_closedConnections with that thread, under
 * m_mutex. The destructor wakes the loop through the pipe and joins it before closing the
 * descriptors.
 */
#include "SilentSoundServer.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

bool SilentSoundServer::start()
{
    // A socket's path has room for little more than 100 bytes: a deep temporary folder gives
    // way to /tmp.
    const QString folder = QStringLiteral("/silent-sound-XXXXXX");
    // The 8 covers /native and a closing zero. With /tmp the sum is 4 + 20 + 8 = 32, which fits; a
    // folder of 72 characters gives 100 and falls back.
    const QString base = QDir::tempPath().size() + folder.size() + 8 < 100 ? QDir::tempPath() : QStringLiteral("/tmp");
    m_dir = std::make_unique<QTemporaryDir>(base + folder);
    if (!m_dir->isValid())
        return false;
    m_path = m_dir->filePath(QStringLiteral("native"));
    const QByteArray path = QFile::encodeName(m_path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Checked again in encoded bytes, which can outnumber the characters counted above. The >=
    // keeps a zero byte at the end.
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(m_listener, 16) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0)
        return false;
    // Started last, since serve() reads the descriptors set above.
    m_thread = std::thread([this] { serve(); });
    return true;
}

void SilentSoundServer::serve()
{
    std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
    std::vector<int> numbers{-1, -1}; // each open connection's number, beside its entry in fds
    while (::poll(fds.data(), fds.size(), -1) >= 0) {
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                fds.push_back({client, POLLIN, 0});
                {
                    std::lock_guard lock(m_mutex);
                    // The size before the append is the connection's number, so the first is 0.
                    numbers.push_back(int(m_closedConnections.size()));
                    m_closedConnections.push_back(false);
                }
            }
        }
        // What a client sends is read and dropped; its end of the stream closes the connection.
        for (size_t i = 2; i < fds.size();) {
            char buffer[4096];
            // A connection accepted in this round has no events yet, so it is not read, which
            // could block, before the next poll.
            if (fds[i].revents && ::read(fds[i].fd, buffer, sizeof(buffer)) <= 0) {
                ::close(fds[i].fd);
                fds.erase(fds.begin() + std::ptrdiff_t(i));
                {
                    std::lock_guard lock(m_mutex);
                    m_closedConnections[size_t(numbers[i])] = true;
                }
                // Erased in step with fds, while m_closedConnections keeps its length: when 1 of
                // 0, 1, 2 closes, numbers holds -1, -1, 0, 2.
                numbers.erase(numbers.begin() + std::ptrdiff_t(i));
                continue;
            }
            ++i;
        }
    }
    // Connections still open here are not marked, as their clients did not close them.
    for (size_t i = 2; i < fds.size(); ++i)
        ::close(fds[i].fd);
}

int SilentSoundServer::accepted() const
{
    std::lock_guard lock(m_mutex);
    return int(m_closedConnections.size());
}

int SilentSoundServer::closed() const
{
    std::lock_guard lock(m_mutex);
    return int(std::count(m_closedConnections.begin(), m_closedConnections.end(), true));
}

bool SilentSoundServer::isClosed(int number) const
{
    std::lock_guard lock(m_mutex);
    // A number not yet taken gives false; the range is tested before the lookup.
    return number >= 0 && size_t(number) < m_closedConnections.size() && m_closedConnections[size_t(number)];
}

QString SilentSoundServer::address() const
{
    return QStringLiteral("unix:") + m_path;
}

QStringList SilentSoundServer::environment() const
{
    return {QStringLiteral("PULSE_SERVER=") + address()};
}

SilentSoundServer::~SilentSoundServer()
{
    if (m_thread.joinable()) {
        const char stop = 1;
        (void)::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    // Closed only after the join, as the loop polls them; -1 marks one never opened.
    for (int fd : {m_listener, m_wake[0], m_wake[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}
