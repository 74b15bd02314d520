/*
 * Tunes glibc's allocator for the whole process; with another C library the threshold call does
 * nothing and the trim only measures and logs.
 */
#include "recording/linux/GlibcMalloc.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>

#include <malloc.h>
#include <unistd.h>

#include <climits>

namespace {
// Resident bytes of this process, from the second field of statm; -1 when unreadable.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    // The field counts pages: 300 pages of 4096 bytes give 1228800. A missing field parses as
    // empty text and clears ok.
    const qint64 pages = statm.readAll().split(' ').value(1).toLongLong(&ok);
    return ok ? pages * sysconf(_SC_PAGESIZE) : -1;
}
}

void GlibcMalloc::mapBlocksFrom(std::size_t bytes)
{
#ifdef __GLIBC__
    // mallopt takes an int and returns 1 on success, so a larger size is turned away before the
    // cast.
    if (bytes > std::size_t(INT_MAX) || mallopt(M_MMAP_THRESHOLD, int(bytes)) != 1)
        qWarning() << "[Record] 无法设置大块内存的映射阈值:" << bytes;
#else
    Q_UNUSED(bytes);
#endif
}

void GlibcMalloc::trim()
{
    QElapsedTimer clock;
    clock.start();
    const qint64 before = residentBytes();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    const qint64 after = residentBytes();
    qInfo() << "[Record] 已归还空闲内存" << (before < 0 || after < 0 ? -1 : (before - after) / (1024 * 1024)) << "MB 耗时"
            << clock.elapsed() << "ms";
}
