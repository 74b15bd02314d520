#include "LogMessageHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

thread_local bool t_inHandler = false;

std::function<QDateTime()>& logClock()
{
    static std::function<QDateTime()> s_clock;
    return s_clock;
}

QDateTime now()
{
    return logClock() ? logClock()() : QDateTime::currentDateTime();
}

// Opens the log folder, creating it 0700 when missing. Refuses a symbolic link, a folder of
// another user, or anything that is not a folder, so nobody can redirect our log lines.
int openLogFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno == ENOENT) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ::mkdir(native.constData(), 0700);
    }
    const int dirFd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return -1;
    struct stat info;
    if (::fstat(dirFd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(dirFd);
        return -1;
    }
    if ((info.st_mode & 077) != 0)
        ::fchmod(dirFd, 0700);
    return dirFd;
}

void appendLine(const QString& folder, const QString& fileName, const QByteArray& line)
{
    const int dirFd = openLogFolder(folder);
    if (dirFd < 0)
        return;
    const QByteArray name = QFile::encodeName(fileName);
    const int fd = ::openat(dirFd, name.constData(),
                            O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(dirFd);
    if (fd < 0)
        return;
    // One write per line: append mode keeps lines of two processes whole.
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + written, size_t(line.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
}

} // namespace

namespace LogMessageHandler {

QString logFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/KorvantaLogs");
}

QString labelFor(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QString();
    case QtInfoMsg:
        return QStringLiteral("Info   :");
    case QtWarningMsg:
        return QStringLiteral("Warning:");
    case QtCriticalMsg:
        return QStringLiteral("Critical:");
    case QtFatalMsg:
        return QStringLiteral("Fatal   :");
    }
    return QString();
}

QByteArray formatLine(QtMsgType type, const QTime& time, const QString& message)
{
    // Filled in one step, so a "%1" inside the message stays as it is.
    const QString line = QStringLiteral("%1 %2 %3 %4")
                             .arg(labelFor(type), time.toString(Qt::TextDate), QString(), message);
    return line.toUtf8() + "\r\n";
}

void setClockForTesting(std::function<QDateTime()> newClock)
{
    logClock() = std::move(newClock);
}

} // namespace LogMessageHandler

void outputMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Q_UNUSED(context);
    // A message raised while handling one (Qt warning about a path, say) is dropped rather
    // than deadlocking on the mutex below.
    if (t_inHandler)
        return;
    t_inHandler = true;
    {
        static QMutex mutex;
        QMutexLocker locker(&mutex);
        const QString folder = LogMessageHandler::logFolderPath();
        const QString date = now().date().toString(QStringLiteral("yyyy-MM-dd"));
        const QString fileName = type == QtWarningMsg ? date + QStringLiteral("_warning.txt")
                                                      : date + QStringLiteral(".txt");
        const QByteArray line = LogMessageHandler::formatLine(type, now().time(), message);
        appendLine(folder, fileName, line);
    }
    t_inHandler = false;
}
