#pragma once

#include <QColor>
#include <QProcess>
#include <QRect>
#include <QString>

#include <memory>

// An X window of one colour and a known geometry, shown by a helper process of its own (so
// it has its own pid, title and class, as another application's window would).
class TestWindow
{
public:
    struct Options
    {
        QColor color = Qt::red;
        QRect geometry = QRect(100, 100, 200, 150);
        QString title = QStringLiteral("korvanta-test-window");
        QString windowClass = QStringLiteral("korvanta-test");
        bool overrideRedirect = false; // no window-manager frame or placement
        QString cursorName;            // a named cursor over the window; empty: the parent's
        bool icon = false;             // _NET_WM_ICON of 16 and 32 pixels in the window's colour
        QString windowType;            // _NET_WM_WINDOW_TYPE_<type>, as "dock"
        QString program;               // the helper's path, when it should run from elsewhere
    };

    // The helper copied out of the build's folder: its name says korvanta, its place does not,
    // so window lists take its windows for another application's, not for one of ours.
    static QString foreignProgram();
    // A window of that title, colour and geometry shown by the foreign program.
    static Options foreignOptions(const QString& title, const QColor& color, const QRect& geometry);

    explicit TestWindow(const Options& options);
    TestWindow();

    // A shown borderless grey window over most of both monitors that takes scripted clicks,
    // so the window manager never sees a click on the desktop (and opens no menu); null when
    // it did not come up.
    static std::unique_ptr<TestWindow> showClickCatcher();
    ~TestWindow();

    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    // Waits until the window is mapped; false when the helper did not come up.
    bool show(int timeoutMs = 10000);
    void close();

    quint32 windowId() const { return m_windowId; }
    qint64 pid() const;
    const Options& options() const { return m_options; }

private:
    Options m_options;
    std::unique_ptr<QProcess> m_process;
    quint32 m_windowId = 0;
};
