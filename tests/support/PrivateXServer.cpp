/*
 * Runs an Xvfb process, and icewm on it when asked, and points other programs at that display.
 * start() has to succeed first, since it learns the display number that every later call puts into
 * DISPLAY. The monitor calls, the window manager's readiness check and runTests() all go through
 * run(), which blocks until its program ends. runTests() starts this same executable again with a
 * marker variable, and onPrivateServer() looks for that marker in the child.
 */
#include "PrivateXServer.h"

#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

PrivateXServer::PrivateXServer(const QSize& size)
    : m_size(size)
{
}

PrivateXServer::~PrivateXServer()
{
    // The window manager is a client of the server, so it ends first, while its display still
    // exists.
    if (m_windowManager)
        TestEnvironment::end(*m_windowManager);
    if (m_server)
        TestEnvironment::end(*m_server);
}

bool PrivateXServer::start(int timeoutMs)
{
    m_server = std::make_unique<QProcess>();
    // waitForLine() reads standard output alone; with the channels apart, a message Xvfb writes to
    // standard error cannot be taken for the display number.
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    // -displayfd 1: Xvfb picks a free display number and prints it once it accepts clients.
    m_server->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(m_size.width()).arg(m_size.height()), QStringLiteral("+extension"),
                     QStringLiteral("RANDR"), QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-ac"),
                     QStringLiteral("-noreset")});
    if (!m_server->waitForStarted(timeoutMs))
        return false;
    // Empty when Xvfb exits or prints no line in time. This wait gets the full timeoutMs again, so
    // start() can take about twice that.
    const QByteArray number = TestEnvironment::waitForLine(*m_server, timeoutMs);
    if (number.isEmpty())
        return false;
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    return true;
}

bool PrivateXServer::startWindowManager(int timeoutMs)
{
    m_windowManagerHome = std::make_unique<QTemporaryDir>();
    m_windowManager = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("HOME"), m_windowManagerHome->path());
    m_windowManager->setProcessEnvironment(environment);
    m_windowManager->setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager->start(QStringLiteral("icewm"), {});
    if (!m_windowManager->waitForStarted(timeoutMs))
        return false;
    // Its taskbar is up once the task pane is among the windows.
    return TestEnvironment::waitFor([&] {
        // A failed xwininfo counts as "not yet", so the polling goes on until the taskbar shows or
        // the time is up.
        QByteArray tree;
        return run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}, &tree) == 0
            && tree.contains("\"TaskPane\"");
    }, timeoutMs);
}

bool PrivateXServer::addMonitor(const QString& name, const QRect& geometry, const QString& output)
{
    // Physical size in millimetres at 96 dpi.
    const QString spec = QStringLiteral("%1/%2x%3/%4+%5+%6")
                             .arg(geometry.width()).arg(geometry.width() * 254 / 960)
                             .arg(geometry.height()).arg(geometry.height() * 254 / 960)
                             .arg(geometry.x()).arg(geometry.y());
    // A 1920x1080 rectangle at (1920, 0) gives "1920/508x1080/285+1920+0": 1920 * 254 / 960 is
    // 508, and 285.75 is cut to 285.
    return run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), name, spec, output}) == 0;
}

bool PrivateXServer::removeMonitor(const QString& name)
{
    return run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), name}) == 0;
}

int PrivateXServer::run(const QString& program, const QStringList& arguments, QByteArray* output,
                        const QStringList& extraEnvironment) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    // Only the first '=' splits an entry, so "A=b=c" sets A to "b=c". Entries go in after DISPLAY
    // and can override it.
    for (const QString& entry : extraEnvironment)
        environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    // A program still running after two minutes is killed and gives -1, with output left as it
    // was.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(2000);
        return -1;
    }
    // Filled whatever the exit code, with standard output and error together, so a caller can show
    // why a program failed.
    if (output)
        *output = process.readAll();
    // An exit code means something only after a normal exit; a crash becomes -1.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

int PrivateXServer::runTests(const QString& gtestFilter, QByteArray* output) const
{
    return run(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + gtestFilter}, output,
               {QStringLiteral("KORVANTA_PRIVATE_X=1")});
}

bool PrivateXServer::onPrivateServer()
{
    return qEnvironmentVariableIsSet("KORVANTA_PRIVATE_X");
}
