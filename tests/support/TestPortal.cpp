/*
 * Brings up a private D-Bus daemon once per process and, for each start(), a helper process that
 * plays the desktop's portal on it. The bus address goes into the environment, which is where Qt's
 * session connection finds it. After that the setters and queries are blocking calls through
 * control() to the helper's own test interface. start() has to come before anything in the process
 * first uses QDBusConnection::sessionBus(), because Qt keeps the connection it made then.
 */
#include "TestPortal.h"

#include "TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QTemporaryDir>

#include <sys/prctl.h>

#include <csignal>

namespace {
// One limit for each wait here: the daemon's start, its socket, the portal's ready line and the
// release of its name.
constexpr int kStartMs = 20000;

// The bus and the portal end with the test process, however it ends.
void endWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// The process's one bus: started once, left to end with the process.
QString privateBusAddress(QString* error)
{
    // Filled in only after the daemon answers for its socket, so a non-empty address means the bus
    // is up.
    static QString address;
    if (!address.isEmpty())
        return address;
    // The folder and the daemon's QProcess are never deleted: no destructor stops the bus at exit,
    // the parent-death signal does.
    static QTemporaryDir* folder = new QTemporaryDir;
    const QString config = folder->filePath(QStringLiteral("bus.conf"));
    const QString socket = folder->filePath(QStringLiteral("bus"));
    // No service folders: a name no test process owns is not started from the system's.
    const QByteArray text = QStringLiteral("<busconfig><type>session</type><listen>unix:path=%1</listen>"
                                           "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                                           "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                           "</busconfig>")
                                .arg(socket)
                                .toUtf8();
    if (!TestEnvironment::writeFile(config, text))
        return QString();
    static QProcess* bus = new QProcess;
    // Runs in the child between fork and exec, and the setting survives the exec. Linux ties the
    // signal to the thread that started the child, so that thread must live as long as the bus is
    // needed.
    bus->setChildProcessModifier(endWithParent);
    bus->setStandardErrorFile(folder->filePath(QStringLiteral("bus.log")));
    // Without forking, the daemon stays our direct child, which the death signal and QProcess both
    // rely on.
    bus->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork")});
    // A started process may not be listening yet; the socket's file shows that it has got that
    // far.
    if (!bus->waitForStarted(kStartMs) || !TestEnvironment::waitFor([&] { return QFile::exists(socket); }, kStartMs)) {
        *error = QStringLiteral("dbus-daemon did not start: ") + bus->errorString();
        return QString();
    }
    address = QStringLiteral("unix:path=") + socket;
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    return address;
}
}

TestPortal::~TestPortal()
{
    stop();
}

bool TestPortal::start(const Offer& offer, QString* error)
{
    const QString address = privateBusAddress(error);
    if (address.isEmpty())
        return false;
    // A second start() replaces the running portal, so a test can change the offer on the same
    // bus.
    stop();
    QStringList arguments{QStringLiteral("--source-types"), QString::number(offer.sourceTypes),
                          QStringLiteral("--cursor-modes"), QString::number(offer.cursorModes),
                          QStringLiteral("--version"), QString::number(offer.version)};
    if (!offer.pipewireRuntimeDir.isEmpty())
        arguments << QStringLiteral("--pipewire") << offer.pipewireRuntimeDir;
    m_portal.setChildProcessModifier(endWithParent);
    // Errors show in the test's own output, while standard output stays free for the ready line.
    m_portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_portal.start(TestEnvironment::helperPath(QStringLiteral("korvanta_testportal")), arguments);
    if (TestEnvironment::waitForLine(m_portal, kStartMs) != "ready") {
        *error = QStringLiteral("the test portal did not come up: ") + m_portal.errorString();
        return false;
    }
    return true;
}

void TestPortal::stop()
{
    // Also keeps the destructor of a portal that never started from opening the session bus.
    if (m_portal.state() == QProcess::NotRunning)
        return;
    TestEnvironment::end(m_portal);
    // Gone from the bus before the next one takes the name.
    TestEnvironment::waitFor([] {
        return !QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop"));
    }, kStartMs);
}

QVariant TestPortal::control(const char* method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                       QStringLiteral("/org/korvanta/TestPortal"),
                                                       QStringLiteral("org.korvanta.TestPortal"), QLatin1String(method));
    call.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    // A reply without arguments gives an invalid QVariant, which callers read as 0 or an empty
    // map.
    return reply.arguments().value(0);
}

void TestPortal::setStream(quint32 node, const QPoint& position, const QSize& size, quint32 give)
{
    // The C++ types decide the D-Bus signature: node and give go as unsigned, the four coordinates
    // as signed integers.
    control("SetStream", {node, position.x(), position.y(), size.width(), size.height(), give});
}

void TestPortal::answerNextChooser(uint code)
{
    control("AnswerNextChooser", {code});
}

uint TestPortal::closeSessions()
{
    return control("CloseSessions").toUInt();
}

QVariantMap TestPortal::state()
{
    // The map arrives still packed as a QDBusArgument, which qdbus_cast unpacks.
    return qdbus_cast<QVariantMap>(control("State"));
}
