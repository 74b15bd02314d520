/*
 * Runs a sound server as a child process with its files in a temporary folder. start and
 * startWithCookie differ in the protocol module and address they give launch(), which either hands
 * over to PipeWireSoundServer or writes a startup script, spawns pulseaudio and asks pactl until
 * it answers. launch() keeps the module and address, so restart() can repeat the same launch after
 * kill().
 */
#include "PrivateSoundServer.h"

#include "PipeWireSoundServer.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTcpServer>

#include <csignal>

PrivateSoundServer::PrivateSoundServer(const QStringList& modules)
    : m_modules(modules)
{
}

bool PrivateSoundServer::start(int timeoutMs)
{
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    return launch(QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket,
                  QStringLiteral("unix:") + socket, timeoutMs);
}

bool PrivateSoundServer::startWithCookie(int timeoutMs)
{
    // A port that was free a moment ago.
    QTcpServer probe;
    // Listening without a port number lets the system pick a free one.
    if (!probe.listen(QHostAddress::LocalHost))
        return false;
    const quint16 port = probe.serverPort();
    // The probe has to let go of the port before the server can bind it.
    probe.close();
    return launch(QStringLiteral("module-native-protocol-tcp listen=127.0.0.1 port=%1 auth-anonymous=0 "
                                 "auth-cookie-enabled=1 auth-cookie=%2")
                      .arg(port)
                      .arg(cookiePath()),
                  QStringLiteral("tcp:127.0.0.1:%1").arg(port), timeoutMs);
}

QString PrivateSoundServer::cookiePath() const
{
    return m_dir.filePath(QStringLiteral("cookie"));
}

void PrivateSoundServer::kill()
{
    if (m_pipewire) {
        m_pipewire->kill();
        // restart() refuses while this flag is set.
        m_pipewireRunning = false;
        return;
    }
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.kill();
    // Waiting brings m_server to NotRunning, which restart() requires.
    m_server.waitForFinished(10000);
}

bool PrivateSoundServer::restart(int timeoutMs)
{
    // An empty module means nothing was launched yet, so there is nothing to repeat.
    if (m_protocolModule.isEmpty() || m_server.state() != QProcess::NotRunning || m_pipewireRunning)
        return false;
    return launch(m_protocolModule, m_address, timeoutMs);
}

bool PrivateSoundServer::launch(const QString& protocolModule, const QString& address, int timeoutMs)
{
    if (!m_dir.isValid())
        return false;
    m_protocolModule = protocolModule;
    // PipeWire's server asks for no cookie: only a server on a local socket is PipeWire's.
    if (PipeWireSoundServer::wanted() && address.startsWith(QLatin1String("unix:"))) {
        // The object is kept across restarts, so the folder it was given stays the same.
        if (!m_pipewire)
            m_pipewire = std::make_unique<PipeWireSoundServer>(m_dir.filePath(QStringLiteral("pipewire")));
        m_address = address;
        // Cuts the five characters of the unix: prefix: unix:/tmp/pa-abc/native becomes
        // /tmp/pa-abc/native.
        m_pipewireRunning = m_pipewire->start(address.mid(5), m_modules, timeoutMs);
        return m_pipewireRunning;
    }
    const QString home = m_dir.filePath(QStringLiteral("home"));
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    // A runtime directory is expected to be open to its owner alone, mode 0700.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // One load-module line for the protocol, then one for each given module in order. With -n the
    // default script is not read, so these lines decide what is loaded.
    QString script = QStringLiteral("load-module ") + protocolModule + QLatin1Char('\n');
    for (const QString& module : std::as_const(m_modules))
        script += QStringLiteral("load-module ") + module + QLatin1Char('\n');
    const QString scriptPath = m_dir.filePath(QStringLiteral("default.pa"));
    if (!TestEnvironment::writeFile(scriptPath, script.toUtf8()))
        return false;

    // Home, configuration and runtime folders point into the temporary folder, which keeps the
    // user's own sound settings out of the server.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    environment.remove(QStringLiteral("PULSE_SERVER"));
    m_server.setProcessEnvironment(environment);
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Staying in the foreground keeps the server under the process id that m_server knows, which
    // kill() and setPaused() act on. The idle time of -1 keeps it running without clients.
    m_server.start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("-n"), QStringLiteral("-F"), scriptPath, QStringLiteral("--daemonize=no"),
                     QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                     QStringLiteral("--disallow-exit"), QStringLiteral("--log-level=error")});
    if (!m_server.waitForStarted(timeoutMs))
        return false;
    // Set before the wait, because pactl() takes the address from here.
    m_address = address;
    // The server's own cookie answers for it while it starts.
    return TestEnvironment::waitFor([this] { return !pactl({QStringLiteral("info")}).isEmpty(); }, timeoutMs);
}

QStringList PrivateSoundServer::environment(const QString& clientCookie) const
{
    QStringList entries{QStringLiteral("PULSE_SERVER=") + m_address};
    if (m_pipewire)
        entries << QStringLiteral("PIPEWIRE_RUNTIME_DIR=") + m_pipewire->runtimeDir();
    if (!clientCookie.isEmpty())
        entries << QStringLiteral("PULSE_COOKIE=") + clientCookie;
    return entries;
}

QString PrivateSoundServer::pactl(const QStringList& arguments) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), m_address);
    // The cookie is passed only when its file exists; a server on the local socket lets clients in
    // without one.
    if (QFile::exists(cookiePath()))
        environment.insert(QStringLiteral("PULSE_COOKIE"), cookiePath());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("pactl"), arguments);
    // A start failure, a timeout, a crash and a non-zero exit code all give an empty string, and
    // so does a command that succeeds without printing anything.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void PrivateSoundServer::setPaused(bool paused)
{
    // A process that is not running has id 0, and signalling 0 would reach the test's whole
    // process group. The leading :: is needed because the member kill() hides the system call.
    if (m_server.state() == QProcess::Running)
        ::kill(pid_t(m_server.processId()), paused ? SIGSTOP : SIGCONT);
}

PrivateSoundServer::~PrivateSoundServer()
{
    // A stopped process does not act on a termination request until it goes on, so a paused server
    // is resumed first.
    setPaused(false);
    TestEnvironment::end(m_server);
}
