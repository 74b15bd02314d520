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

int made()
{
    const QList<QByteArray> lines = TestEnvironment::readFile(QStringLiteral("/proc/sysvipc/shm")).split('\n');
    int count = 0;
    // After the heading: key, shmid, perms, size, cpid, ...
    for (qsizetype i = 1; i < lines.size(); ++i)
        count += lines.at(i).simplified().split(' ').value(4).toLongLong() == getpid();
    return count;
}

} // namespace SharedMemorySegments
