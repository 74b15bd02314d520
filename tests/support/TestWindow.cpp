/*
 * Runs a helper program that shows one X window, and keeps hold of its process and window id.
 * show() turns the Options into a command line, starts the helper and reads the id from the first
 * line it prints; close() kills the helper and clears the id. The foreign variants differ just in
 * the path the helper is started from.
 */
#include "TestWindow.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QThread>

QString TestWindow::foreignProgram()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/elsewhere");
    const QString path = dir + QStringLiteral("/korvanta_testwindow");
    // The copy is made once and then reused for as long as it stays in the temporary folder.
    if (!QFile::exists(path)) {
        QDir().mkpath(dir);
        QFile::copy(TestEnvironment::helperPath(QStringLiteral("korvanta_testwindow")), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return path;
}

TestWindow::Options TestWindow::foreignOptions(const QString& title, const QColor& color, const QRect& geometry)
{
    Options options;
    options.title = title;
    options.color = color;
    options.geometry = geometry;
    options.program = foreignProgram();
    return options;
}

TestWindow::TestWindow()
    : TestWindow(Options())
{
}

TestWindow::TestWindow(const Options& options)
    : m_options(options)
{
}

std::unique_ptr<TestWindow> TestWindow::showClickCatcher()
{
    Options options;
    options.geometry = QRect(0, 0, 3840, 1000);
    options.overrideRedirect = true;
    options.color = Qt::darkGray;
    auto window = std::make_unique<TestWindow>(options);
    // The explicit move is needed because the conditional expression would otherwise copy a
    // unique_ptr, which does not compile. On failure the local window is destroyed, which ends its
    // helper.
    return window->show() ? std::move(window) : nullptr;
}

TestWindow::~TestWindow()
{
    close();
}

bool TestWindow::show(int timeoutMs)
{
    // Showing again replaces the earlier window, and clears its id so that a failed start leaves
    // 0.
    close();
    m_process = std::make_unique<QProcess>();
    // With the default options the colour goes out as "ff0000", since mid(1) drops the "#" of
    // name(), and the geometry as "200x150+100+100".
    QStringList arguments = {
        QStringLiteral("--color"), m_options.color.name().mid(1),
        QStringLiteral("--geometry"),
        QStringLiteral("%1x%2+%3+%4").arg(m_options.geometry.width()).arg(m_options.geometry.height())
            .arg(m_options.geometry.x()).arg(m_options.geometry.y()),
        QStringLiteral("--title"), m_options.title,
        QStringLiteral("--class"), m_options.windowClass,
    };
    if (m_options.overrideRedirect)
        arguments << QStringLiteral("--override-redirect");
    if (!m_options.cursorName.isEmpty())
        arguments << QStringLiteral("--cursor") << m_options.cursorName;
    if (m_options.icon)
        arguments << QStringLiteral("--icon");
    if (!m_options.windowType.isEmpty())
        arguments << QStringLiteral("--type") << m_options.windowType;
    m_process->start(m_options.program.isEmpty() ? TestEnvironment::helperPath(QStringLiteral("korvanta_testwindow"))
                                                 : m_options.program,
                     arguments);
    if (!m_process->waitForStarted(timeoutMs))
        return false;
    const QByteArray line = TestEnvironment::waitForLine(*m_process, timeoutMs);
    if (!line.startsWith("ready "))
        return false;
    // The id follows the six characters of "ready " as a decimal number. Text that does not parse
    // gives 0, which the return below treats as a failure.
    m_windowId = line.mid(6).trimmed().toUInt();
    // Give the window manager a moment to frame and place the window.
    QThread::msleep(150);
    return m_windowId != 0;
}

void TestWindow::close()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(3000);
    m_process.reset();
    // The window went with its process, so the old id must not be handed out any more.
    m_windowId = 0;
}

qint64 TestWindow::pid() const
{
    return m_process ? m_process->processId() : 0;
}
