#include "project/linux/EvdevDeviceFolder.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace MouseTrack {

QString EvdevDeviceFolder::path()
{
#ifdef KORVANTA_TEST_HOOKS
    const QString testFolder = qEnvironmentVariable("KORVANTA_TEST_INPUT_DEVICES");
    if (!testFolder.isEmpty())
        return testFolder;
#endif
    return QStringLiteral("/dev/input");
}

QStringList EvdevDeviceFolder::eventNodes(const QString& folder)
{
    const QDir dir(folder);
    QStringList nodes;
    for (const QString& name : dir.entryList({QStringLiteral("event*")}, QDir::System | QDir::Files, QDir::Name)) {
        // Only "event" and digits: the test folder's side files are no nodes.
        bool number = false;
        name.mid(5).toUInt(&number);
        if (number)
            nodes.append(dir.filePath(name));
    }
    return nodes;
}

bool EvdevDeviceFolder::anyReadable(const QString& folder)
{
    // Opened, not asked with access(): the answer must be the one a later open gets.
    for (const QString& node : eventNodes(folder)) {
        const int fd = ::open(QFile::encodeName(node).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

} // namespace MouseTrack
