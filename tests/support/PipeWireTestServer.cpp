/*
 * Gives a test a running PipeWire server: the one in the folder KORVANTA_PIPEWIRE_RUNTIME_DIR
 * names, or a private session bus, PipeWire and WirePlumber started as child processes. start()
 * brings these up in that order and checks each before it goes on. Their sockets, home folder and
 * logs share one temporary folder, and the ends of the logs go into the error text when a wait
 * runs out. connectTo() is both the readiness check and the way a client gets its own connection.
 */
#include "PipeWireTestServer.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace {
// The limit holds for each wait on its own: three launches and three readiness checks can add up
// to about two minutes.
constexpr int kStartMs = 20000;
}

// Ends the processes in the reverse of their starting order. The temporary folder is a member, so
// it is deleted only after this body has run.
PipeWireTestServer::~PipeWireTestServer()
{
    TestEnvironment::end(m_wireplumber);
    TestEnvironment::end(m_pipewire);
    TestEnvironment::end(m_bus);
}

int PipeWireTestServer::connectTo(const QString& runtimeDir)
{
    const QByteArray path = QDir(runtimeDir).filePath(QStringLiteral("pipewire-0")).toLocal8Bit();
    sockaddr_un address{};
    // One byte stays free for the closing zero, which the zeroed address supplies: of Linux's 108
    // bytes in sun_path a path may fill 107.
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof(address.sun_path))
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool PipeWireTestServer::start(QString* error)
{
    const QString rig = qEnvironmentVariable("KORVANTA_PIPEWIRE_RUNTIME_DIR");
    if (!rig.isEmpty()) {
        m_runtimeDir = rig;
        // The connection only proves that the rig's server answers. On this path m_dir stays null
        // and no process is started.
        const int fd = connectTo(rig);
        if (fd < 0) {
            *error = QStringLiteral("the rig's PipeWire in %1 does not answer").arg(rig);
            return false;
        }
        ::close(fd);
        return true;
    }
    // Beside the test's own runtime folder: the socket paths must fit a socket address.
    const QString base = qEnvironmentVariable("XDG_RUNTIME_DIR", QDir::tempPath());
    m_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/pw-XXXXXX"));
    if (!m_dir->isValid()) {
        *error = QStringLiteral("no folder for PipeWire");
        return false;
    }
    m_runtimeDir = m_dir->filePath(QStringLiteral("runtime"));
    const QString home = m_dir->filePath(QStringLiteral("home"));
    QDir().mkpath(m_runtimeDir);
    QDir().mkpath(home);
    QFile::setPermissions(m_runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString busAddress = QStringLiteral("unix:path=") + m_dir->filePath(QStringLiteral("bus"));

    // The three processes and the later probe share this environment, so they meet in the private
    // folder and keep settings and state out of the user's home.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir);
    environment.insert(QStringLiteral("PIPEWIRE_RUNTIME_DIR"), m_runtimeDir);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.state"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    environment.remove(QStringLiteral("PIPEWIRE_REMOTE"));
    environment.remove(QStringLiteral("DISPLAY"));
    const std::pair<QProcess*, QString> logs[] = {{&m_bus, QStringLiteral("bus.log")},
                                                  {&m_pipewire, QStringLiteral("pipewire.log")},
                                                  {&m_wireplumber, QStringLiteral("wireplumber.log")}};
    for (const auto& [process, log] : logs) {
        process->setProcessEnvironment(environment);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(m_dir->filePath(log));
    }
    if (!launch(m_bus, QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--address=") + busAddress},
                error)
        || !TestEnvironment::waitFor([this] { return QFile::exists(m_dir->filePath(QStringLiteral("bus"))); }, kStartMs)
        || !launch(m_pipewire, QStringLiteral("pipewire"), {}, error)
        || !TestEnvironment::waitFor([this] {
               const int fd = connectTo(m_runtimeDir);
               if (fd >= 0)
                   ::close(fd);
               return fd >= 0;
           }, kStartMs)
        || !launch(m_wireplumber, QStringLiteral("wireplumber"), {}, error)) {
        // A failed launch() has written its own message, while a wait that ran out leaves the text
        // empty. This relies on the caller passing in an empty string.
        if (error->isEmpty())
            *error = QStringLiteral("PipeWire's session bus or server did not come up: ") + logTails();
        return false;
    }
    // WirePlumber links streams once it has made its "default" metadata.
    const bool ready = TestEnvironment::waitFor([&] {
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral("pw-metadata"), {QStringLiteral("-n"), QStringLiteral("default")});
        // A probe that prints no "Found", or takes longer than 5 seconds, counts as not ready yet.
        return probe.waitForFinished(5000) && probe.readAllStandardOutput().contains("Found");
    }, kStartMs);
    if (!ready)
        *error = QStringLiteral("WirePlumber did not come up: ") + logTails();
    return ready;
}

// Takes at most the last 600 bytes of each log, so a 1000-byte log loses its first 400. It needs
// m_dir, so it only works for a server of the test's own.
QString PipeWireTestServer::logTails() const
{
    QString text;
    for (const char* name : {"bus.log", "pipewire.log", "wireplumber.log"}) {
        const QByteArray log = TestEnvironment::readFile(m_dir->filePath(QString::fromLatin1(name)));
        text += QStringLiteral("\n%1: %2").arg(QString::fromLatin1(name), QString::fromLocal8Bit(log.right(600)));
    }
    return text;
}

// Success means the program is running, not that it serves yet, so start() adds a readiness check
// after each launch.
bool PipeWireTestServer::launch(QProcess& process, const QString& program, const QStringList& arguments, QString* error)
{
    process.start(program, arguments);
    if (process.waitForStarted(kStartMs))
        return true;
    *error = QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
    return false;
}
