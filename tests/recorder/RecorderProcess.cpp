/*
 * Runs a program as a child process and works its windows from outside, reading the text that
 * xdotool, xwininfo and xprop print. A search gives X window ids, which size and map state then
 * narrow down to a window, a tray icon, a menu or the recording bar. The waiting methods repeat
 * that search through TestEnvironment::waitFor until something fits or time runs out. Nothing
 * about windows is remembered between calls, so an id can go stale. start() comes first, since the
 * searches filter by the child's process id.
 */
#include "RecorderProcess.h"

#include "LogMessageHandler.h"
#include "TestEnvironment.h"

#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QRegularExpression>
#include <QThread>

// The build folder is read from the environment here, so KORVANTA_BUILD_DIR has to be set before
// an object is made without a program.
RecorderProcess::RecorderProcess(const QString& program)
    : m_program(program.isEmpty() ? qEnvironmentVariable("KORVANTA_BUILD_DIR") + QStringLiteral("/bin/Korvanta")
                                  : program)
    , m_process(std::make_unique<QProcess>())
{
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
}

RecorderProcess::~RecorderProcess()
{
    kill();
}

bool RecorderProcess::start(const QStringList& arguments, const QStringList& extraEnvironment)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Split at the first '=' only, so "A=b=c" sets A to "b=c". An entry replaces an inherited
    // variable of the same name.
    for (const QString& entry : extraEnvironment)
        environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    m_process->setProcessEnvironment(environment);
    m_process->start(m_program, arguments);
    return m_process->waitForStarted(10000);
}

int RecorderProcess::waitForExit(int timeoutMs)
{
    // waitForFinished() returns false for a process that has already ended, so the state is asked
    // first; otherwise an early exit would look like a timeout. A crash gives -1 too.
    if (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(timeoutMs))
        return -1;
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

void RecorderProcess::kill()
{
    TestEnvironment::end(*m_process);
}

QList<quint32> RecorderProcess::visibleWindows(const QString& titleRegex, qint64 pid)
{
    // Every condition must hold; xdotool's default takes a window that meets any.
    QStringList arguments{QStringLiteral("search"), QStringLiteral("--all")};
    if (!titleRegex.isEmpty())
        arguments << QStringLiteral("--onlyvisible");
    // processId() is 0 while nothing runs, and 0 leaves this filter out, so callers that pass
    // pid() need a running process to see only its own windows.
    if (pid > 0)
        arguments << QStringLiteral("--pid") << QString::number(pid);
    if (!titleRegex.isEmpty())
        arguments << QStringLiteral("--name") << titleRegex;
    QByteArray output;
    TestEnvironment::run(QStringLiteral("xdotool"), arguments, &output, 10000);
    QList<quint32> windows;
    for (const QByteArray& line : output.split('\n')) {
        bool ok = false;
        // Text that is not a number, such as the empty piece after the last newline, fails to
        // convert and is skipped. No match thus gives an empty list.
        const quint32 id = line.trimmed().toUInt(&ok);
        if (ok)
            windows << id;
    }
    return windows;
}

bool RecorderProcess::isViewable(quint32 window)
{
    QByteArray output;
    TestEnvironment::run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}, &output, 10000);
    // For a window that no longer exists the line is missing, which reads as not viewable.
    return output.contains("Map State: IsViewable");
}

bool RecorderProcess::isMinimised(quint32 window)
{
    QByteArray output;
    TestEnvironment::run(QStringLiteral("xprop"),
                         {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_STATE"),
                          QStringLiteral("_NET_WM_STATE")},
                         &output, 10000);
    return output.contains("window state: Iconic") && output.contains("_NET_WM_STATE_HIDDEN");
}

QRect RecorderProcess::geometry(quint32 window)
{
    QByteArray output;
    TestEnvironment::run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}, &output, 10000);
    // A field that is not found gives -1, so a vanished window has a width of -1 and fails the
    // size checks of the callers. The optional minus keeps positions left of or above the screen's
    // origin.
    auto field = [&](const char* name) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
        const auto match = re.match(QString::fromUtf8(output));
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

quint32 RecorderProcess::waitForWindow(const QString& title, int timeoutMs) const
{
    quint32 found = 0;
    // Escaped so that a dot or bracket in the title stands for itself; the anchors keep out longer
    // titles that contain it.
    const QString regex = QStringLiteral("^%1$").arg(QRegularExpression::escape(title));
    TestEnvironment::waitFor([&] {
        // The tray's icon window may carry the same title; a window is more than an icon.
        for (quint32 window : visibleWindows(regex, pid())) {
            if (geometry(window).width() > 64 && isViewable(window)) {
                found = window;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return found;
}

bool RecorderProcess::waitForWindowGone(quint32 window, int timeoutMs) const
{
    // Hidden, minimised and destroyed windows all count as gone.
    return TestEnvironment::waitFor([&] { return !isViewable(window); }, timeoutMs);
}

quint32 RecorderProcess::waitForTrayIcon(int timeoutMs) const
{
    quint32 found = 0;
    TestEnvironment::waitFor([&] {
        // Qt's tray icon is a small window of ours that the tray holds.
        // Every window of ours, named or not; the tray's has no title.
        for (quint32 window : visibleWindows(QString(), pid())) {
            const QRect r = geometry(window);
            // The upper bound meets the one in waitForWindow: 64 wide can still be an icon, 65 is
            // a window. The lower bound drops tiny helper windows.
            if (r.width() >= 8 && r.width() <= 64 && r.height() >= 8 && r.height() <= 64 && isViewable(window)) {
                found = window;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return found;
}

QRect RecorderProcess::waitForRecordingBar(int timeoutMs) const
{
    QRect bar;
    TestEnvironment::waitFor([&] {
        for (quint32 window : visibleWindows(QStringLiteral("^Recording$"), pid())) {
            const QRect r = geometry(window);
            // The size must match exactly, so a change to the bar's layout has to be repeated
            // here. Until a window fits, bar stays null and isValid() keeps the wait going.
            if (r.size() == QSize(439, 116) && isViewable(window))
                bar = r;
        }
        return bar.isValid();
    }, timeoutMs);
    return bar;
}

bool RecorderProcess::click(const QPoint& point, int button)
{
    // One xdotool run does it all; the pause lets the window under the pointer notice its arrival
    // before the button goes down.
    return TestEnvironment::run(QStringLiteral("xdotool"),
                                {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                                 QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"),
                                 QString::number(button)}) == 0;
}

bool RecorderProcess::key(const QString& keys)
{
    return TestEnvironment::run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

// The first Up in a fresh menu lands on the last entry, so 2 sends Up, Up, Return and picks the
// one above it.
bool RecorderProcess::chooseTrayEntry(int fromBottom)
{
    const quint32 icon = waitForTrayIcon();
    if (!icon)
        return false;
    // A menu-sized window that was not shown before (a camera's live picture is of that size).
    QList<quint32> shownBefore;
    for (quint32 window : visibleWindows(QString(), pid())) {
        // Taken before the first click, and of viewable windows only: a menu window that exists
        // but is still hidden must count as new once it appears.
        if (isViewable(window))
            shownBefore << window;
    }
    const auto menuShown = [this, &shownBefore] {
        for (quint32 window : visibleWindows(QString(), pid())) {
            const QRect r = geometry(window);
            if (r.height() > 64 && r.width() < 400 && isViewable(window) && !shownBefore.contains(window))
                return true;
        }
        return false;
    };
    // A click that comes while the tray is still taking the icon in opens nothing: ask again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The position is read again for each attempt, as the tray may have moved the icon
        // meanwhile.
        if (!click(geometry(icon).center(), 3))
            return false;
        // Keys go to whatever has the focus, so none is sent until the menu is seen.
        if (TestEnvironment::waitFor(menuShown, 2000)) {
            for (int i = 0; i < fromBottom; ++i)
                key(QStringLiteral("Up"));
            return key(QStringLiteral("Return"));
        }
    }
    return false;
}

QString RecorderProcess::todaysLog()
{
    return LogMessageHandler::logFolderPath() + QStringLiteral("/%1.txt")
        .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

QList<qint64> RecorderProcess::launchedEditors(const QString& log)
{
    QList<qint64> pids;
    const QRegularExpression launched(QStringLiteral("Editor launched \\(detached\\), path: \"[^\"]+\" PID: (\\d+)"));
    // Matches come in the order of the text, which is the log's content and not its path.
    for (const auto& match : launched.globalMatch(log))
        pids << match.captured(1).toLongLong();
    return pids;
}

QImage RecorderProcess::grab(const QRect& area)
{
    // Window 0 means the whole screen. grabWindow() takes logical coordinates while geometry()
    // gives X pixels; the two agree at a scale factor of 1.
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

int RecorderProcess::darkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        // The comparison adds 1 or 0: black (grey 0) counts, a mid grey of 128 does not. A null
        // image has no rows and gives 0.
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 110;
    }
    return dark;
}

void RecorderProcess::screenshot(const QString& name, const QRect& area)
{
    const QString folder = qEnvironmentVariable("KORVANTA_BUILD_DIR") + QStringLiteral("/tests/screenshots");
    // save() does not create folders, so the path has to exist first.
    QDir().mkpath(folder);
    grab(area).save(folder + QStringLiteral("/recorder-") + name + QStringLiteral(".png"));
}
