#pragma once

// What the benchmarks that start a program with windows share: its shown windows as the X
// server has them (through xdotool), its peak resident memory, and the median of the runs.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace ShownWindows {

inline QString tool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A shown window of the process (whose name matches, when given) and its geometry text.
struct Shown
{
    WId id = 0;
    QString geometry;
};

inline QList<Shown> of(qint64 pid, const QString& name = QString())
{
    // Every condition must hold; xdotool's default takes a window that meets any.
    QStringList arguments{"search", "--all", "--onlyvisible", "--pid", QString::number(pid)};
    if (!name.isEmpty())
        arguments << "--name" << name;
    QList<Shown> shown;
    for (const QString& id : tool(QStringLiteral("xdotool"), arguments).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        shown.append({WId(id.toULongLong()), tool(QStringLiteral("xdotool"), {"getwindowgeometry", id})});
    return shown;
}

// The width in a geometry text ("Geometry: 720x274"); 0 when there is none.
inline int width(const Shown& window)
{
    const qsizetype at = window.geometry.indexOf(QStringLiteral("Geometry: "));
    return at < 0 ? 0 : window.geometry.mid(at + 10).section(QLatin1Char('x'), 0, 0).toInt();
}

inline qint64 peakResidentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace ShownWindows
