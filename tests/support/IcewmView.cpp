/*
 * Reads the state of the icewm desktop by running xwininfo, xprop and icesh and searching their
 * text output. The helpers above the methods run a tool and pick out one fact, and the methods
 * combine these facts. Output that lacks the expected text gives an empty, false or zero result,
 * or -1 for the button count.
 */
#include "IcewmView.h"

#include "TestEnvironment.h"

#include <QRegularExpression>
#include <QThread>

namespace {
QByteArray output(const QString& program, const QStringList& arguments)
{
    QByteArray text;
    TestEnvironment::run(program, arguments, &text, 10000);
    return text;
}

QByteArray windowInfo(const QString& window)
{
    return output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
}

// The id of icewm's own window of that name ("TaskPane", "TaskBar"); empty when there is none.
QString icewmWindow(const QString& name)
{
    const QString tree = QString::fromUtf8(output(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}));
    // The quote and colon after the name demand a whole match, so a longer name that starts the
    // same way is not taken.
    const auto match = QRegularExpression(QStringLiteral("(0x[0-9a-f]+) \"%1\":").arg(name)).match(tree);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool viewable(const QString& window)
{
    return windowInfo(window).contains("Map State: IsViewable");
}

// icesh's answer for the window: the words after the window's id.
QString icesh(quint32 window, const QString& action)
{
    const QString text = QString::fromUtf8(output(QStringLiteral("icesh"), {QStringLiteral("-w"), QString::number(window), action}));
    return text.section(QLatin1Char(' '), 1).simplified();
}

// icesh's exit status says nothing here: it reports 1 for a switch that was made.
bool goTo(int workspace)
{
    TestEnvironment::run(QStringLiteral("icesh"), {QStringLiteral("goto"), QString::number(workspace), QStringLiteral("sync")});
    // The colon ends the number, so that workspace 1 is not mistaken for workspace 10.
    return output(QStringLiteral("icesh"), {QStringLiteral("current")}).startsWith("workspace #" + QByteArray::number(workspace) + ":");
}
} // namespace

int IcewmView::taskbarButtons()
{
    const QString pane = icewmWindow(QStringLiteral("TaskPane"));
    // -1 keeps a missing pane apart from a pane with no buttons, so waiting for 0 buttons does not
    // succeed without a pane.
    if (pane.isEmpty())
        return -1;
    int shown = 0;
    const QString children = QString::fromUtf8(output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), pane, QStringLiteral("-children")}));
    // Child lines begin with the window id after their indentation, while the lines for the root
    // and parent have words before it and do not match.
    for (const auto& child : QRegularExpression(QStringLiteral("^\\s+(0x[0-9a-f]+) "), QRegularExpression::MultilineOption).globalMatch(children))
        shown += viewable(child.captured(1));
    return shown;
}

bool IcewmView::taskbarSettlesAt(int buttons)
{
    const auto holds = [buttons] { return taskbarButtons() == buttons; };
    if (!TestEnvironment::waitFor(holds, 5000))
        return false;
    // The second look catches a button that comes or goes just after the count first matched.
    QThread::msleep(500);
    return holds();
}

QRect IcewmView::taskbarArea()
{
    const QString bar = icewmWindow(QStringLiteral("TaskBar"));
    if (bar.isEmpty())
        return QRect();
    const QString info = QString::fromUtf8(windowInfo(bar));
    auto field = [&](const char* name) {
        const auto match = QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name))).match(info);
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

bool IcewmView::manages(quint32 window)
{
    const QByteArray state = output(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_STATE")});
    // A minimised window is Iconic and still counts as managed; a withdrawn one or one without the
    // property does not.
    return state.contains("window state: Normal") || state.contains("window state: Iconic");
}

QString IcewmView::layer(quint32 window)
{
    return icesh(window, QStringLiteral("getLayer"));
}

bool IcewmView::showsOnWorkspace(quint32 window, int workspace)
{
    if (!goTo(workspace))
        return false;
    // icewm may still be mapping the windows of the workspace it went to.
    const bool shown = TestEnvironment::waitFor([&] { return viewable(QString::number(window)); }, 2000);
    // Goes back to workspace 0 whether or not the window was seen, so that later checks start from
    // there.
    goTo(0);
    return shown;
}
