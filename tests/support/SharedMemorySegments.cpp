#include "SharedMemorySegments.h"

#include "TestEnvironment.h"

#include <QList>

#include <unistd.h>

namespace SharedMemorySegments {

int attached()
{
    int count = 0;
    // A mapped segment shows as "/SYSV<key in hex>".
    for (const QByteArray& line : TestEnvironment::readFile(QStringLiteral("/proc/self/maps")).split('\n'))
        count += line.contains("/SYSV");
    return count;
}

QSet<int> made()
{
    const QList<QByteArray> lines = TestEnvironment::readFile(QStringLiteral("/proc/sysvipc/shm")).split('\n');
    QSet<int> ids;
    // After the heading: key, shmid, perms, size, cpid, ...
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() > 4 && fields.at(4).toLongLong() == getpid())
            ids.insert(fields.at(1).toInt());
    }
    return ids;
}

int madeSince(const QSet<int>& earlier)
{
    return int((made() - earlier).size());
}

} // namespace SharedMemorySegments
