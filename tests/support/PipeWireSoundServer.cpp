/*
 * Runs a separate PipeWire sound system out of child processes, cut off from the desktop's by its
 * own environment and configuration. start() writes the configuration, then launches bus,
 * pipewire, WirePlumber and pipewire-pulse, waiting for each to answer before the next, and
 * finally loads the modules through pactl. Servers are held in starting order in m_processes, and
 * the sox feeds apart in m_feeds because they are ended differently. After kill() the same object
 * can be started again in the same folders; without it, start() refuses while processes are held.
 */
#include "PipeWireSoundServer.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>

#include <algorithm>

namespace {

// The value of key=value among a module's arguments, or the fallback.
QString argument(const QStringList& arguments, const QString& key, const QString& fallback)
{
    // The '=' belongs to the prefix, so "rate" does not match "rate_x=1". From "rate=48000" the
    // result is "48000"; the first match wins, and "rate=" gives an empty value, not the fallback.
    const QString prefix = key + QLatin1Char('=');
    for (const QString& item : arguments) {
        if (item.startsWith(prefix))
            return item.mid(prefix.size());
    }
    return fallback;
}

} // namespace

PipeWireSoundServer::PipeWireSoundServer(const QString& folder)
    : m_folder(folder)
    // The sockets' folder lies under a short path, as a socket address has 107 bytes at most.
    , m_runtime(qEnvironmentVariable("XDG_RUNTIME_DIR", QDir::tempPath()) + QStringLiteral("/pw-XXXXXX"))
{
}

PipeWireSoundServer::~PipeWireSoundServer()
{
    // A feed waits on its pipe, unread while no one records, where a request to end never
    // reaches it: it is killed. Then the servers, the bus last.
    for (const auto& feed : m_feeds)
        feed->kill();
    // All feeds are killed before the first wait, so they end side by side.
    for (const auto& feed : m_feeds)
        feed->waitForFinished(10000);
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it)
        TestEnvironment::end(**it);
}

bool PipeWireSoundServer::wanted()
{
    return qEnvironmentVariable("KORVANTA_TEST_SOUND_SERVER") == QLatin1String("pipewire");
}

// Starts from the test's own environment and gives "NAME=value" entries. PULSE_SERVER is taken
// out, so the entry that the pactl calls append is the only one.
QStringList PipeWireSoundServer::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_folder + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), m_folder + QStringLiteral("/state"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_runtime.path() + QStringLiteral("/bus"));
    // Neither the shared servers nor a display.
    for (const char* name : {"PULSE_SERVER", "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    return environment.toStringList();
}

// Returns null when the program does not start within 5 seconds. The pointer belongs to
// m_processes and is valid until kill() or the destructor. The log is appended to, so a restart
// keeps the output of the earlier run.
QProcess* PipeWireSoundServer::launch(const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setEnvironment(environment());
    process->setStandardErrorFile(m_folder + QLatin1Char('/') + program + QStringLiteral(".log"), QIODevice::Append);
    process->start(program, arguments);
    if (!process->waitForStarted(5000))
        return nullptr;
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

// The timeout applies to each of the four waits for a server, not to the whole start. After a
// failure the processes already launched stay in m_processes, so kill() must come before another
// try.
bool PipeWireSoundServer::start(const QString& socketPath, const QStringList& modules, int timeoutMs)
{
    m_socketPath = socketPath;
    if (!m_runtime.isValid() || !m_processes.empty())
        return false;
    const QString runtime = m_runtime.path();
    const QString config = m_folder + QStringLiteral("/config");
    for (const QString& folder : {m_folder + QStringLiteral("/home"), m_folder + QStringLiteral("/state")})
        QDir().mkpath(folder);
    // pipewire-pulse where the caller wants it and without the stand-in sink it makes when
    // there is none; no device monitors, which would take the machine's sound cards, cameras
    // and headsets.
    if (!TestEnvironment::writeFile(config + QStringLiteral("/pipewire/pipewire-pulse.conf"),
                                    QStringLiteral("context.spa-libs = { audio.convert.* = audioconvert/libspa-audioconvert "
                                                   "support.* = support/libspa-support }\n"
                                                   "context.modules = [\n"
                                                   "    { name = libpipewire-module-protocol-native }\n"
                                                   "    { name = libpipewire-module-client-node }\n"
                                                   "    { name = libpipewire-module-adapter }\n"
                                                   "    { name = libpipewire-module-metadata }\n"
                                                   "    { name = libpipewire-module-protocol-pulse }\n"
                                                   "]\n"
                                                   "pulse.properties = { server.address = [ \"unix:%1\" ] }\n")
                                        .arg(socketPath)
                                        .toUtf8())
        || !TestEnvironment::writeFile(config + QStringLiteral("/wireplumber/main.lua.d/51-korvanta.lua"),
                                       "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\n"
                                       "libcamera_monitor.enabled = false\n")
        || !TestEnvironment::writeFile(config + QStringLiteral("/wireplumber/bluetooth.lua.d/51-korvanta.lua"),
                                       "bluez_monitor.enabled = false\n"))
        return false;

    QProcess* bus = launch(QStringLiteral("dbus-daemon"),
                           {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                            QStringLiteral("--address=unix:path=") + runtime + QStringLiteral("/bus")});
    // The bus prints its address on standard output (descriptor 1) once it listens, so a first
    // line means that clients can connect.
    if (!bus || TestEnvironment::waitForLine(*bus, timeoutMs).isEmpty())
        return false;
    if (!launch(QStringLiteral("pipewire"), {})
        || !TestEnvironment::waitFor([&] { return QFile::exists(runtime + QStringLiteral("/pipewire-0")); }, timeoutMs))
        return false;
    // WirePlumber is ready once it has made the metadata of the defaults.
    QStringList metadata{QStringLiteral("pw-metadata"), QStringLiteral("-n"), QStringLiteral("default")};
    // A probe that takes longer than 2 seconds counts as not ready, and the QProcess destructor
    // kills it, so the next try begins with a new client.
    if (!launch(QStringLiteral("wireplumber"), {}) || !TestEnvironment::waitFor([&] {
            QProcess probe;
            probe.setEnvironment(environment());
            probe.start(metadata.first(), metadata.mid(1));
            return probe.waitForFinished(2000) && probe.readAllStandardOutput().contains("Found");
        }, timeoutMs))
        return false;
    const QString address = QStringLiteral("unix:") + socketPath;
    // A socket file alone would not show that the server answers, so a full "pactl info" exchange
    // has to succeed.
    if (!launch(QStringLiteral("pipewire-pulse"), {}) || !TestEnvironment::waitFor([&] {
            QProcess probe;
            QStringList entries = environment();
            entries << QStringLiteral("PULSE_SERVER=") + address;
            probe.setEnvironment(entries);
            probe.start(QStringLiteral("pactl"), {QStringLiteral("info")});
            return probe.waitForFinished(2000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
        }, timeoutMs))
        return false;
    // Modules load in the order given and the first failure ends the loading; an empty list counts
    // as success.
    return std::all_of(modules.cbegin(), modules.cend(),
                       [&](const QString& module) { return loadModule(module, address); });
}

// Splits the line at spaces, so an argument cannot contain one. For "module-sine-source
// source_name=tone frequency=1000" it makes the pipe tone.fifo, loads a pipe source named tone at
// the default rate of 44100, and has sox write a 1000 Hz tone into the pipe. Other modules go to
// pactl unchanged.
bool PipeWireSoundServer::loadModule(const QString& line, const QString& address)
{
    QStringList arguments = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (arguments.isEmpty())
        return false;
    const QString module = arguments.takeFirst();
    const auto pactl = [&](const QStringList& loadArguments) {
        QProcess process;
        QStringList entries = environment();
        entries << QStringLiteral("PULSE_SERVER=") + address;
        process.setEnvironment(entries);
        process.start(QStringLiteral("pactl"), QStringList{QStringLiteral("load-module")} + loadArguments);
        // The exit code means something only after a normal exit, so both are checked.
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    if (module != QLatin1String("module-sine-source"))
        return pactl(QStringList{module} + arguments);
    // pipewire-pulse 0.3.65 has no sine source: a pipe source that sox feeds, at the amplitude
    // of PulseAudio's (a half), paced by the server's reading.
    const QString name = argument(arguments, QStringLiteral("source_name"), QStringLiteral("sine_input"));
    const QString rate = argument(arguments, QStringLiteral("rate"), QStringLiteral("44100"));
    const QString fifo = m_folder + QLatin1Char('/') + name + QStringLiteral(".fifo");
    // A pipe left from before a kill() is used again, as mkfifo() fails on an existing path.
    if (!QFile::exists(fifo) && ::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
        return false;
    // The source is loaded before sox starts, because opening a FIFO for writing blocks until
    // something has it open for reading. Format, rate and channel count must match the sox
    // arguments below, since raw samples carry no header.
    if (!pactl({QStringLiteral("module-pipe-source"), QStringLiteral("source_name=") + name,
                QStringLiteral("file=") + fifo, QStringLiteral("format=s16le"), QStringLiteral("rate=") + rate,
                QStringLiteral("channels=1")}))
        return false;
    auto feed = std::make_unique<QProcess>();
    feed->setStandardOutputFile(fifo);
    feed->start(QStringLiteral("sox"),
                {QStringLiteral("-q"), QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"),
                 rate, QStringLiteral("-e"), QStringLiteral("signed"), QStringLiteral("-b"), QStringLiteral("16"),
                 QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-"), QStringLiteral("synth"),
                 QStringLiteral("sine"), argument(arguments, QStringLiteral("frequency"), QStringLiteral("440")),
                 QStringLiteral("vol"), QStringLiteral("0.5")});
    if (!feed->waitForStarted(5000))
        return false;
    // Only a feed that started is kept; until then the local pointer owns it.
    m_feeds.push_back(std::move(feed));
    return true;
}

// Works from the feeds to the servers, waiting for each process before it kills the next. Emptying
// m_processes is what lets start() run again.
void PipeWireSoundServer::kill()
{
    for (auto* processes : {&m_feeds, &m_processes}) {
        for (const auto& process : *processes) {
            process->kill();
            process->waitForFinished(10000);
        }
        processes->clear();
    }
    // A killed server leaves its sockets; the next start must not take them for its own.
    const QString runtime = m_runtime.path();
    // Sockets are listed under QDir::System; QDir::Files adds regular files such as locks. The
    // folder itself stays, so runtimeDir() is the same after a restart.
    for (const QString& name : QDir(runtime).entryList(QDir::System | QDir::Files))
        QFile::remove(runtime + QLatin1Char('/') + name);
    // The caller chose this path, which may lie outside the runtime folder, so the loop above does
    // not cover it.
    QFile::remove(m_socketPath);
    QFile::remove(m_socketPath + QStringLiteral(".lock"));
}
