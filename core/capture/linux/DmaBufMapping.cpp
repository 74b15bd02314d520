/*
 * Maps a whole buffer for reading and unmaps it when the object dies. A reader calls beginRead,
 * reads through data(), then calls endRead. Both go through sync, which tells the kernel about the
 * read until m_syncs records that this fd knows no such request.
 */
#include "capture/linux/DmaBufMapping.h"

#include <QDebug>

#include <cerrno>
#include <linux/dma-buf.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

std::unique_ptr<DmaBufMapping> DmaBufMapping::map(int fd)
{
    if (fd < 0)
        return nullptr;
    // A DMA-BUF tells its size by seeking to its end.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end <= 0)
        return nullptr;
    void* data = ::mmap(nullptr, std::size_t(end), PROT_READ, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED)
        return nullptr;
    // The fd is stored, not duplicated: the mapping itself would outlast its closing, but sync
    // needs it open.
    return std::unique_ptr<DmaBufMapping>(new DmaBufMapping(fd, static_cast<const std::uint8_t*>(data), std::size_t(end)));
}

DmaBufMapping::DmaBufMapping(int fd, const std::uint8_t* data, std::size_t size)
    : m_fd(fd)
    , m_data(data)
    , m_size(size)
{
}

DmaBufMapping::~DmaBufMapping()
{
    ::munmap(const_cast<std::uint8_t*>(m_data), m_size);
}

void DmaBufMapping::beginRead()
{
    sync(DMA_BUF_SYNC_START | DMA_BUF_SYNC_READ);
}

void DmaBufMapping::endRead()
{
    sync(DMA_BUF_SYNC_END | DMA_BUF_SYNC_READ);
}

void DmaBufMapping::sync(std::uint64_t flags)
{
    if (!m_syncs)
        return;
    dma_buf_sync request{};
    request.flags = flags;
    int result = 0;
    // An interrupted or momentarily refused request is repeated, since the bracket counts only
    // once the kernel has taken it.
    do {
        result = ::ioctl(m_fd, DMA_BUF_IOCTL_SYNC, &request);
    } while (result < 0 && (errno == EINTR || errno == EAGAIN));
    // Memory that is not a DMA-BUF (shared memory passed as one) has nothing to bracket.
    if (result < 0 && errno == ENOTTY)
        m_syncs = false;
}
