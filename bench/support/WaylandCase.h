#pragma once

// What the benchmarks' cases on the headless Wayland desktop of scripts/test-wayland.sh share:
// this process entered into that session (asked by --wayland), a moving Wayland-native picture
// and its Qt screen, the desktop's processes that both sides make work, and gst-launch-1.0 on a
// ScreenCast portal session of its own, its pipeline beginning with pipewiresrc on the portal's
// stream.
#include "MeasuredChild.h"
#include "PortalScreenCast.h"
#include "WaylandPicture.h"
#include "WaylandSession.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace WaylandCase {

inline const QString kOutput = QStringLiteral("HEADLESS-1");

enum class Mode { X11, Wayland, Failed };

// Where the command line asks --wayland, puts this process into the Wayland session, before the
// application is made, with a settings folder of its own (the kept portal choice goes there, not
// into the user's), and the portal's chooser answering the output the benchmarks record; Failed,
// with the reason printed, without the desktop.
inline Mode enterIfAsked(const WaylandSession& session, int argc, char** argv)
{
    bool asked = false;
    for (int i = 1; i < argc; ++i)
        asked = asked || std::strcmp(argv[i], "--wayland") == 0;
    if (!asked)
        return Mode::X11;
    if (!session.available()) {
        std::fprintf(stderr, "no Wayland desktop: %s\n", qPrintable(session.missing()));
        return Mode::Failed;
    }
    static QTemporaryDir settings;
    session.enter();
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    return session.setChooserAnswer(kOutput) ? Mode::Wayland : Mode::Failed;
}

// Runs this program again with --wayland and the given arguments, its output on ours, when the
// desktop runs; its exit code, or 0 without the desktop.
inline int runInChild(const QStringList& arguments)
{
    if (!WaylandSession().available()) {
        std::printf("no Wayland desktop (scripts/test-wayland.sh): its case is left out\n");
        return 0;
    }
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList {QStringLiteral("--wayland")} + arguments);
    if (!child.waitForStarted() || !child.waitForFinished(-1))
        return 1;
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}

// sway and the portal's back-end, whose copies of the picture both sides cause; test-wayland.sh
// exports their ids.
inline std::vector<pid_t> desktopPids()
{
    std::vector<pid_t> pids;
    for (const char* name : {"KORVANTA_WAYLAND_SWAY_PID", "KORVANTA_WAYLAND_PORTAL_BACKEND_PID"}) {
        const int pid = qEnvironmentVariableIntValue(name);
        if (pid > 0)
            pids.push_back(pid);
    }
    return pids;
}

// The Qt screen (an Xwayland monitor) where the output lies; -1 when none.
inline int screenIndexOf(const WaylandSession& session, const QString& output)
{
    const QRect place = session.outputGeometry(output);
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i)
        if (screens.at(i)->geometry() == place)
            return i;
    return -1;
}

// Loads GStreamer's plug-in registry once, unmeasured: in a fresh home the first gst-launch-1.0
// would otherwise be charged with scanning every plug-in.
inline void warmUp()
{
    MeasuredChild::Options quiet;
    quiet.outputPath = "/dev/null";
    MeasuredChild::run({"gst-inspect-1.0", "pipewiresrc", nullptr}, quiet);
}

struct Stage
{
    int screen = -1; // the Qt screen of kOutput
    std::vector<pid_t> desktop;
    bool chargesDesktop() const { return desktop.size() == 2; }
};

// What both cases begin with: their title line ("<what> of HEADLESS-1 ..."), the moving
// Wayland-native picture at the rate on kOutput, its Qt screen, the desktop's processes and
// GStreamer's registry; false, said, without the picture.
inline bool setUp(const WaylandSession& session, WaylandPicture& picture, const char* what, int fps, int seconds,
                  Stage* stage)
{
    std::printf("Wayland: %s of %s (1920x1080) at %d fps for %d s through the ScreenCast portal, WAYLAND_DISPLAY=%s\n",
                what, qPrintable(kOutput), fps, seconds, qPrintable(session.waylandDisplay()));
    stage->screen = screenIndexOf(session, kOutput);
    if (stage->screen < 0 || !picture.showMoving(kOutput, fps)) {
        std::fprintf(stderr, "no moving picture on %s\n", qPrintable(kOutput));
        return false;
    }
    std::printf("a moving Wayland-native picture (ffplay, testsrc2 at %d fps) fills the output\n", fps);
    warmUp();
    stage->desktop = desktopPids();
    if (!stage->chargesDesktop())
        std::printf("no sway and portal back-end to charge: the ratios leave out the desktop's copies\n");
    return true;
}

struct GstRun
{
    MeasuredChild::Result child;
    QString error; // what failed before gst-launch-1.0 ran, also printed
    double desktopCpuSeconds = 0;
};

// gst-launch-1.0 -e pipewiresrc fd=<the portal's remote> path=<its stream's node> <elements...>
// for the given seconds, then ended with SIGINT, which finishes its file; the portal session is
// opened and closed around it, unmeasured. stdoutPath takes its output (-v writes there).
inline GstRun launchOnPortal(const WaylandSession& session, const std::vector<std::string>& options,
                             const std::vector<std::string>& elements, double seconds, const char* stdoutPath)
{
    GstRun run;
    PortalScreenCast portal(session.sessionBus());
    const bool started = portal.createSession()
        && portal.selectSources(PortalScreenCast::Monitor, PortalScreenCast::DoNotPersist) && portal.start();
    const int remote = started && !portal.streams().isEmpty() ? portal.openPipeWireRemote() : -1;
    if (remote < 0) {
        run.error = portal.error().isEmpty() ? QStringLiteral("the portal started no stream") : portal.error();
        std::fprintf(stderr, "GStreamer's portal session failed: %s\n", qPrintable(run.error));
        return run;
    }
    // gst-launch-1.0 inherits the descriptor.
    fcntl(remote, F_SETFD, 0);
    const std::string fd = "fd=" + std::to_string(remote);
    const std::string path = "path=" + std::to_string(portal.streams().first().node);
    std::vector<const char*> argv = {"gst-launch-1.0", "-e"};
    for (const std::string& option : options)
        argv.push_back(option.c_str());
    argv.insert(argv.end(), {"pipewiresrc", fd.c_str(), path.c_str()});
    for (const std::string& element : elements)
        argv.push_back(element.c_str());
    argv.push_back(nullptr);
    MeasuredChild::Options measured;
    measured.interruptAfterSeconds = seconds;
    measured.outputPath = stdoutPath;
    const std::vector<pid_t> desktop = desktopPids();
    const double desktopBefore = MeasuredChild::processesCpuSeconds(desktop);
    run.child = MeasuredChild::run(argv, measured);
    run.desktopCpuSeconds = MeasuredChild::processesCpuSeconds(desktop) - desktopBefore;
    ::close(remote);
    portal.close();
    return run;
}

} // namespace WaylandCase
