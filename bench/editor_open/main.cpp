// Editor start-up benchmark: the time from starting KorvantaEditUI on a long 1080p30 project
// (camera, system sound and microphone) to its first composed frame on screen, and to its
// splash on screen; beside ffplay -autoexit showing the first frame of the same screen file.
// Medians of the runs that succeeded; the editor's peak resident memory over its whole life.
// Windows are found through the program's own X connection, so the probe spawns nothing that
// competes with the program measured.
#include "BarcodeProject.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

template<typename T>
using Reply = std::unique_ptr<T, decltype(&free)>;

// The viewable windows of one process, with their sizes, read from the X server directly.
class WindowProbe
{
public:
    WindowProbe()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const char name[] = "_NET_WM_PID";
        Reply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr), free);
        m_pidAtom = atom ? atom->atom : XCB_ATOM_NONE;
    }
    ~WindowProbe() { xcb_disconnect(m_connection); }

    struct Window
    {
        xcb_window_t id;
        int width;
        int height;
    };

    // Top-level windows sit one or two levels below the root under a reparenting window manager.
    std::vector<Window> viewableWindowsOf(pid_t pid)
    {
        std::vector<Window> found;
        collect(m_root, pid, 3, &found);
        return found;
    }

private:
    void collect(xcb_window_t parent, pid_t pid, int depth, std::vector<Window>* found)
    {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, parent), nullptr), free);
        if (!tree)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        // One round trip for all the children's properties and attributes.
        std::vector<xcb_get_property_cookie_t> pids(count);
        std::vector<xcb_get_window_attributes_cookie_t> attributes(count);
        for (int i = 0; i < count; ++i) {
            pids[i] = xcb_get_property(m_connection, 0, children[i], m_pidAtom, XCB_ATOM_CARDINAL, 0, 1);
            attributes[i] = xcb_get_window_attributes(m_connection, children[i]);
        }
        for (int i = 0; i < count; ++i) {
            Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(m_connection, pids[i], nullptr), free);
            Reply<xcb_get_window_attributes_reply_t> attribute(
                xcb_get_window_attributes_reply(m_connection, attributes[i], nullptr), free);
            if (!attribute || attribute->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            const bool ours = property && xcb_get_property_value_length(property.get()) == 4
                && pid_t(*static_cast<const uint32_t*>(xcb_get_property_value(property.get()))) == pid;
            if (ours) {
                Reply<xcb_get_geometry_reply_t> geometry(
                    xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, children[i]), nullptr), free);
                if (geometry)
                    found->push_back({children[i], geometry->width, geometry->height});
            } else if (depth > 1) {
                collect(children[i], pid, depth - 1, found);
            }
        }
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
};

// Whether a grid of points in that part of the window shows a picture: something other than
// the empty stage's light grey, white or black.
bool showsPicture(xcb_window_t window, const QRect& area)
{
    const QImage image = QGuiApplication::primaryScreen()
                             ->grabWindow(window, area.x(), area.y(), area.width(), area.height())
                             .toImage();
    if (image.isNull())
        return false;
    int coloured = 0;
    for (int gy = 1; gy < 8; ++gy) {
        for (int gx = 1; gx < 8; ++gx) {
            const QColor c = image.pixelColor(image.width() * gx / 8, image.height() * gy / 8);
            const int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            const bool plain = spread < 12 && (c.red() > 230 || c.red() < 25);
            coloured += !plain;
        }
    }
    return coloured >= 3;
}

// A child program, started by fork and exec so that its whole life's peak resident memory can
// be read when it is reaped.
class Child
{
public:
    explicit Child(const std::vector<QByteArray>& argv)
    {
        std::vector<char*> pointers;
        for (const QByteArray& a : argv)
            pointers.push_back(const_cast<char*>(a.constData()));
        pointers.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            execvp(pointers.front(), pointers.data());
            _exit(127);
        }
    }
    pid_t pid() const { return m_pid; }
    // Ends it (TERM, then KILL); its peak resident memory in kB, -1 when it could not be reaped.
    long stop()
    {
        if (m_pid <= 0)
            return -1;
        kill(m_pid, SIGTERM);
        int status = 0;
        rusage usage = {};
        for (int i = 0; i < 500; ++i) {
            if (wait4(m_pid, &status, WNOHANG, &usage) == m_pid)
                return usage.ru_maxrss;
            QThread::msleep(10);
        }
        kill(m_pid, SIGKILL);
        return wait4(m_pid, &status, 0, &usage) == m_pid ? usage.ru_maxrss : -1;
    }

private:
    pid_t m_pid = -1;
};

struct Run
{
    double splashMs = -1;
    double frameMs = -1;
    long peakKb = -1;
};

// Starts the program and polls its windows until one of the given size has appeared (splash)
// and one of at least the frame size shows a picture in the stage; then lets it settle, so the
// peak memory covers the editor at rest too, and ends it.
Run measure(WindowProbe& probe, const std::vector<QByteArray>& argv, QSize splashSize, QSize frameAtLeast,
            const QRect& stage, int timeoutMs)
{
    Run run;
    QElapsedTimer clock;
    clock.start();
    Child child(argv);
    while (clock.elapsed() < timeoutMs && run.frameMs < 0) {
        for (const WindowProbe::Window& w : probe.viewableWindowsOf(child.pid())) {
            if (run.splashMs < 0 && QSize(w.width, w.height) == splashSize)
                run.splashMs = clock.nsecsElapsed() / 1e6;
            if (w.width >= frameAtLeast.width() && w.height >= frameAtLeast.height() && showsPicture(w.id, stage)) {
                run.frameMs = clock.nsecsElapsed() / 1e6;
                break;
            }
        }
        QThread::msleep(2);
    }
    if (run.frameMs >= 0)
        QThread::msleep(3000);
    run.peakKb = child.stop();
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs of each side"), QStringLiteral("n"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("minutes"), QStringLiteral("Project length"), QStringLiteral("m"), QStringLiteral("10")});
    parser.process(app);
    const int runs = parser.value(QStringLiteral("runs")).toInt();
    const int minutes = parser.value(QStringLiteral("minutes")).toInt();

    QTemporaryDir dir;
    BarcodeProject project;
    BarcodeProject::Options options;
    options.screenSize = QSize(1920, 1080);
    options.canvasSize = QSize(1920, 1080);
    options.cameraSize = QSize(640, 480);
    options.durationMs = qint64(minutes) * 60000;
    options.slices = {{0, options.durationMs, 1.0}};
    options.systemClicksMs = {1000, options.durationMs / 2};
    options.microphoneClicksMs = {2000, options.durationMs / 3};
    options.videoPieceMs = 20000;
    std::printf("making a %d-minute 1080p30 project...\n", minutes);
    std::fflush(stdout);
    if (!project.create(dir.path(), options)) {
        std::fprintf(stderr, "could not make the project\n");
        return 1;
    }
    const QByteArray editor = (QCoreApplication::applicationDirPath() + QStringLiteral("/KorvantaEditUI")).toLocal8Bit();
    const QByteArray projectPath = project.projectPath().toLocal8Bit();
    const QByteArray screenFile = project.screenVideoPath().toLocal8Bit();

    WindowProbe probe;
    std::vector<double> splash, frame, ffplay;
    long peakKb = 0;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        // The middle of the preview stage of the maximised window on a 1920 x 1080 screen.
        const Run e = measure(probe, {editor, "--project", projectPath}, QSize(320, 158), QSize(1192, 718),
                              QRect(400, 250, 700, 400), 60000);
        const Run f = measure(probe, {"ffplay", "-autoexit", "-loglevel", "quiet", screenFile}, QSize(),
                              QSize(640, 360), QRect(200, 150, 600, 300), 30000);
        std::printf("run %d: editor splash %.0f ms, first frame %.0f ms, peak %.1f MB; ffplay first frame %.0f ms\n",
                    i + 1, e.splashMs, e.frameMs, e.peakKb / 1024.0, f.frameMs);
        std::fflush(stdout);
        if (e.frameMs < 0 || e.splashMs < 0 || f.frameMs < 0) {
            ++failed;
            continue;
        }
        splash.push_back(e.splashMs);
        frame.push_back(e.frameMs);
        ffplay.push_back(f.frameMs);
        peakKb = std::max(peakKb, e.peakKb);
    }
    if (frame.empty()) {
        std::fprintf(stderr, "no run succeeded\n");
        return 1;
    }
    const double editorMedian = median(frame);
    const double ffplayMedian = median(ffplay);
    std::printf("runs: %zu measured, %d failed (left out)\n", frame.size(), failed);
    std::printf("editor first composed frame: median %.0f ms (goal <= 1500 ms)\n", editorMedian);
    std::printf("editor splash on screen: median %.0f ms (goal <= 300 ms)\n", median(splash));
    std::printf("ffplay first frame: median %.0f ms; ratio %.2f (goal <= 3)\n", ffplayMedian, editorMedian / ffplayMedian);
    std::printf("editor peak resident memory: %.1f MB\n", peakKb / 1024.0);
    return failed == 0 ? 0 : 1;
}
