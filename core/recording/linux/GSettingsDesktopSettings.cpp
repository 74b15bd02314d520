/*
 * Maps the desktop clean-up calls onto runs of the gsettings program. The factory picks the schema
 * once, and that choice decides what happens afterwards: with a schema, reads and writes become
 * get and set commands whose success is the runner's result; without one, the icon calls return
 * false and start no process. The taskbar half refuses every call.
 */
#include "recording/linux/GSettingsDesktopSettings.h"

#include <QProcessEnvironment>

GSettingsDesktopSettings::GSettingsDesktopSettings(const QString& program, const QString& schema,
                                                   const QString& key)
    : m_program(program)
    , m_schema(schema)
    , m_key(key)
    , m_runner("[SystemController][Linux]")
{
}

std::unique_ptr<GSettingsDesktopSettings> GSettingsDesktopSettings::forCurrentDesktop()
{
    const QString program = QStringLiteral("/usr/bin/gsettings");
    // XDG_CURRENT_DESKTOP is a colon-separated list of names, e.g. "MATE".
    const QStringList desktops = QProcessEnvironment::systemEnvironment()
                                     .value(QStringLiteral("XDG_CURRENT_DESKTOP"))
                                     .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Compares whole list entries in any letter case: "ubuntu:mate" matches, "MATE-X" does not. An
    // unset variable gives an empty list and ends at the object without a switch.
    if (desktops.contains(QStringLiteral("MATE"), Qt::CaseInsensitive)) {
        return std::make_unique<GSettingsDesktopSettings>(program, QStringLiteral("org.mate.background"),
                                                          QStringLiteral("show-desktop-icons"));
    }
    return std::make_unique<GSettingsDesktopSettings>(program, QString(), QString());
}

bool GSettingsDesktopSettings::hasTaskbar() const
{
    return false;
}

bool GSettingsDesktopSettings::readTaskbarAutoHide(QByteArray* text)
{
    Q_UNUSED(text);
    return false;
}

bool GSettingsDesktopSettings::setTaskbarAutoHide(bool on)
{
    Q_UNUSED(on);
    return false;
}

bool GSettingsDesktopSettings::hasDesktopIcons() const
{
    return !m_schema.isEmpty();
}

bool GSettingsDesktopSettings::readDesktopIconsShown(QByteArray* text)
{
    if (!hasDesktopIcons())
        return false;
    // The text arrives as the program printed it, line end included.
    return m_runner.run(m_program, {QStringLiteral("get"), m_schema, m_key}, text);
}

bool GSettingsDesktopSettings::setDesktopIconsShown(bool shown)
{
    if (!hasDesktopIcons())
        return false;
    return m_runner.run(m_program, {QStringLiteral("set"), m_schema, m_key,
                                    shown ? QStringLiteral("true") : QStringLiteral("false")});
}

bool GSettingsDesktopSettings::refreshDesktop()
{
    // Runs nothing and succeeds just where there is a switch.
    return hasDesktopIcons();
}
