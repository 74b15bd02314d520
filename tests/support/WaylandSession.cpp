/*
 * Reads from environment variables how to reach a running sway desktop, and drives that desktop
 * through command-line tools. The constructor copies the variables once; environment() turns the
 * copies into the settings that swaymsg and grim run with, so both talk to that desktop whatever
 * the test process itself is connected to. Output queries go through swaymsg, pictures through
 * grim, and the portal's chooser is steered and counted through two files. Calls that run a tool
 * block until it ends or its time limit passes, and nothing they return is cached.
 */
#include "WaylandSession.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {
QString variable(const char* name)
{
    return qEnvironmentVariable(name);
}
}

WaylandSession::WaylandSession()
    : m_waylandDisplay(variable("KORVANTA_WAYLAND_DISPLAY")),
      m_xwaylandDisplay(variable("KORVANTA_XWAYLAND_DISPLAY")),
      m_sessionBus(variable("KORVANTA_SESSION_BUS")),
      m_pipewireRuntimeDir(variable("KORVANTA_PIPEWIRE_RUNTIME_DIR")),
      m_pulseServer(variable("KORVANTA_PIPEWIRE_PULSE_SERVER")),
      m_swaySocket(variable("KORVANTA_SWAYSOCK")),
      m_chooserFile(variable("KORVANTA_WAYLAND_CHOOSER_FILE")),
      m_chooserCalls(variable("KORVANTA_WAYLAND_CHOOSER_CALLS"))
{
    // The Pulse server is not in this list, as environment() can do without it. An unset variable
    // and an empty one count the same.
    const std::pair<const char*, QString> needed[] = {
        {"KORVANTA_WAYLAND_DISPLAY", m_waylandDisplay}, {"KORVANTA_XWAYLAND_DISPLAY", m_xwaylandDisplay},
        {"KORVANTA_SESSION_BUS", m_sessionBus},         {"KORVANTA_PIPEWIRE_RUNTIME_DIR", m_pipewireRuntimeDir},
        {"KORVANTA_SWAYSOCK", m_swaySocket},            {"KORVANTA_WAYLAND_CHOOSER_FILE", m_chooserFile},
        {"KORVANTA_WAYLAND_CHOOSER_CALLS", m_chooserCalls}};
    QStringList unset;
    for (const auto& [name, value] : needed)
        if (value.isEmpty())
            unset << QString::fromLatin1(name);
    // m_missing stays empty when nothing is unset, which is what available() tests.
    if (!unset.isEmpty())
        m_missing = unset.join(QStringLiteral(", ")) + QStringLiteral(" not set (see scripts/test-wayland.sh)");
}

// base is a copy, so the caller's environment is unchanged; entries of the same name are replaced.
QProcessEnvironment WaylandSession::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
    base.insert(QStringLiteral("DISPLAY"), m_xwaylandDisplay);
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionBus);
    base.insert(QStringLiteral("PIPEWIRE_RUNTIME_DIR"), m_pipewireRuntimeDir);
    // Without a server of the session's own, a PULSE_SERVER already in base stays in force.
    if (!m_pulseServer.isEmpty())
        base.insert(QStringLiteral("PULSE_SERVER"), m_pulseServer);
    base.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    base.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
    base.insert(QStringLiteral("SWAYSOCK"), m_swaySocket);
    return base;
}

QStringList WaylandSession::environmentEntries() const
{
    // Starting from an empty environment leaves only the session's entries, not everything this
    // process has.
    const QProcessEnvironment entries = environment(QProcessEnvironment());
    QStringList list;
    for (const QString& name : entries.keys())
        list << name + QLatin1Char('=') + entries.value(name);
    return list;
}

void WaylandSession::enter() const
{
    const QProcessEnvironment entries = environment(QProcessEnvironment());
    for (const QString& name : entries.keys())
        qputenv(name.toLocal8Bit().constData(), entries.value(name).toLocal8Bit());
    // Qt reads this when the application object is created, so setting it later does not change
    // the platform. environment() does not add it, but programs started with the default base
    // after enter() inherit it from this process.
    qputenv("QT_QPA_PLATFORM", "xcb");
}

int WaylandSession::swaymsg(const QStringList& arguments, QByteArray* output) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral("swaymsg"), arguments);
    // Also false when swaymsg could not be started, not only after 10 seconds. On this path output
    // is left untouched, whereas a swaymsg that ends with an error code still fills it.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QList<WaylandSession::Output> WaylandSession::outputs() const
{
    QByteArray json;
    // A failed call gives an empty list, as does a reply that is not a JSON array, so callers
    // cannot tell either from a desktop without outputs.
    if (swaymsg({QStringLiteral("-t"), QStringLiteral("get_outputs"), QStringLiteral("-r")}, &json) != 0)
        return {};
    QList<Output> list;
    for (const QJsonValue& value : QJsonDocument::fromJson(json).array()) {
        const QJsonObject output = value.toObject();
        const QJsonObject rect = output.value(QStringLiteral("rect")).toObject();
        list.append({output.value(QStringLiteral("name")).toString(),
                     QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
                           rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt())});
    }
    return list;
}

QRect WaylandSession::outputGeometry(const QString& name) const
{
    // Runs swaymsg anew on each call, so the answer follows layout changes, at the cost of a
    // process each time.
    for (const Output& output : outputs())
        if (output.name == name)
            return output.geometry;
    return {};
}

namespace {
QImage grim(const QProcessEnvironment& environment, const QStringList& arguments)
{
    QProcess grim;
    // The closing "-" makes grim write the picture to its standard output, so no temporary file is
    // needed.
    grim.setProcessEnvironment(environment);
    // PPM: no compression to wait for.
    grim.start(QStringLiteral("grim"), QStringList{QStringLiteral("-t"), QStringLiteral("ppm")} + arguments
                                           + QStringList{QStringLiteral("-")});
    if (!grim.waitForFinished(20000) || grim.exitStatus() != QProcess::NormalExit || grim.exitCode() != 0) {
        grim.kill();
        grim.waitForFinished();
        return {};
    }
    // Data that cannot be read as PPM gives a null image, which stays null through the conversion.
    // The fixed format lets callers compare pixels directly.
    return QImage::fromData(grim.readAllStandardOutput(), "PPM").convertToFormat(QImage::Format_RGB32);
}
}

QImage WaylandSession::screenshot(const QString& output) const
{
    return grim(environment(), {QStringLiteral("-o"), output});
}

QImage WaylandSession::screenshot(const QRect& area) const
{
    // QRect(1920, 0, 100, 50) becomes "1920,0 100x50".
    return grim(environment(), {QStringLiteral("-g"), QStringLiteral("%1,%2 %3x%4")
                                                         .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())});
}

bool WaylandSession::setChooserAnswer(const QString& output) const
{
    return TestEnvironment::writeFile(m_chooserFile, output.toUtf8() + '\n');
}

int WaylandSession::chooserCalls() const
{
    // Each newline counts as one call. The count includes calls made before the current test, so a
    // test has to compare it with an earlier reading.
    return int(TestEnvironment::readFile(m_chooserCalls).count('\n'));
}
