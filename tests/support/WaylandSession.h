#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

// The headless Wayland desktop that scripts/test starts (scripts/test-wayland.sh): sway with the
// outputs HEADLESS-1 (0,0) and HEADLESS-2 (1920,0), Xwayland, the session bus, PipeWire with its
// Pulse server and the ScreenCast portal, read from the KORVANTA_* variables it exports.
// Tests that need it carry the ctest label "wayland" and begin with KORVANTA_SKIP_WITHOUT_WAYLAND;
// those that need the outputs' pixels or the portal's chooser to themselves hold RESOURCE_LOCK
// "wayland".
class WaylandSession
{
public:
    struct Output
    {
        QString name;
        QRect geometry;
    };

    WaylandSession();

    // False when scripts/test started no such desktop (its packages are missing).
    bool available() const { return m_missing.isEmpty(); }
    // What is missing, for the skip message.
    QString missing() const { return m_missing; }

    QString waylandDisplay() const { return m_waylandDisplay; }
    QString xwaylandDisplay() const { return m_xwaylandDisplay; }
    QString sessionBus() const { return m_sessionBus; }

    // The environment of a program started in this session (the recorder, the editor, a tool):
    // WAYLAND_DISPLAY, DISPLAY of Xwayland, DBUS_SESSION_BUS_ADDRESS, PULSE_SERVER of
    // pipewire-pulse, PIPEWIRE_RUNTIME_DIR, XDG_SESSION_TYPE=wayland and XDG_CURRENT_DESKTOP,
    // over the given one (its XDG_RUNTIME_DIR stays: the test's own).
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    // The same as "NAME=value" entries.
    QStringList environmentEntries() const;
    // Puts that environment into this process, with Qt on xcb as the programs choose it; call it
    // before the QApplication and before anything asks for the session type. Tests added with
    // WAYLAND_SESSION get this from the test main.
    void enter() const;

    // swaymsg on this sway; its exit code, -1 when it did not run.
    int swaymsg(const QStringList& arguments, QByteArray* output = nullptr) const;
    QList<Output> outputs() const;
    // The output's place in the layout; empty when there is no such output.
    QRect outputGeometry(const QString& name) const;

    // What the output shows now, taken by grim (RGB32); null when grim failed.
    QImage screenshot(const QString& output) const;
    // A part of the desktop, in the layout's coordinates.
    QImage screenshot(const QRect& area) const;

    // The output the portal's chooser answers with from now on; empty declines.
    bool setChooserAnswer(const QString& output) const;
    // How often the chooser was asked since the desktop started.
    int chooserCalls() const;

private:
    QString m_missing;
    QString m_waylandDisplay;
    QString m_xwaylandDisplay;
    QString m_sessionBus;
    QString m_pipewireRuntimeDir;
    QString m_pulseServer;
    QString m_swaySocket;
    QString m_chooserFile;
    QString m_chooserCalls;
};

// Skips the test where there is no Wayland desktop.
#define KORVANTA_SKIP_WITHOUT_WAYLAND(session)                                                    \
    do {                                                                                          \
        if (!(session).available())                                                               \
            GTEST_SKIP() << "no Wayland desktop for the tests: " << (session).missing().toStdString(); \
    } while (false)
