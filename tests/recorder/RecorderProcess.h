#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

// The real recorder started as a person would, and its windows found and driven through the X
// server with xdotool and xwininfo.
class RecorderProcess
{
public:
    // The built program, or another (an installed copy).
    explicit RecorderProcess(const QString& program = QString());
    ~RecorderProcess();

    bool start(const QStringList& arguments = {}, const QStringList& extraEnvironment = {});
    QProcess& process() { return *m_process; }
    qint64 pid() const { return m_process->processId(); }
    // Waits for the end; -1 when it did not end in time. 255 stands for an event loop's -1.
    int waitForExit(int timeoutMs);
    void kill();

    // The visible window of this process with that exact title; 0 when none came in time.
    quint32 waitForWindow(const QString& title, int timeoutMs = 15000) const;
    bool waitForWindowGone(quint32 window, int timeoutMs = 10000) const;
    // The small window the tray holds for our icon; 0 when none came in time.
    quint32 waitForTrayIcon(int timeoutMs = 15000) const;
    // Where the shown recording bar lies; an invalid rectangle when it did not come in time.
    QRect waitForRecordingBar(int timeoutMs = 10000) const;

    // Visible windows whose title matches; with no pattern every window of the process.
    static QList<quint32> visibleWindows(const QString& titleRegex, qint64 pid = 0);
    static bool isViewable(quint32 window);
    // Minimised by the window manager (ICCCM's Iconic state and EWMH's hidden flag), which
    // tells it from a window that was merely hidden.
    static bool isMinimised(quint32 window);
    static QRect geometry(quint32 window);
    static bool click(const QPoint& point, int button = 1);
    static bool key(const QString& keys);
    // The entry that many rows up from the bottom of the tray icon's menu (1 is "Exit"); the
    // arrow keys pass over separators.
    bool chooseTrayEntry(int fromBottom);

    // The daily log this process writes.
    static QString todaysLog();
    // The editors that stops started, as a part of that log tells them, in order.
    static QList<qint64> launchedEditors(const QString& log);
    // The pixels of that part of the X screen.
    static QImage grab(const QRect& area);
    // How many pixels of the picture are darker than a glyph drawn in the disabled grey.
    static int darkPixels(const QImage& image);
    // A picture of that part of the X screen for a person to look at, as
    // tests/screenshots/recorder-<name>.png in the build tree.
    static void screenshot(const QString& name, const QRect& area);

private:
    QString m_program;
    std::unique_ptr<QProcess> m_process;
};
