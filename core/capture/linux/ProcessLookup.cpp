/*
 * Finds a process's executable and a name for it through its /proc entries.
 */
#include "capture/linux/ProcessLookup.h"

#include <QFile>
#include <QFileInfo>

namespace ProcessLookup {
QString executablePath(qint64 pid)
{
    if (pid <= 0)
        return {};
    const QString path = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    // A replaced executable reads as "path (deleted)"; the path is still the best answer.
    const QString deleted = QStringLiteral(" (deleted)");
    // "/usr/bin/app (deleted)" becomes "/usr/bin/app".
    return path.endsWith(deleted) ? path.chopped(deleted.size()) : path;
}

QString name(qint64 pid)
{
    const QString path = executablePath(pid);
    if (!path.isEmpty())
        return QFileInfo(path).fileName();
    if (pid <= 0)
        return {};
    // This entry stays readable for processes whose exe link is closed to us, such as another
    // user's. It ends in a newline, which trimmed() removes.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(comm.readAll()).trimmed();
}
}
