#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// A DMA-BUF mapped for reading (a linear layout: rows one after another), with the cache
// bracketing the kernel asks for around each read.
class DmaBufMapping
{
public:
    // Maps the whole buffer behind fd (which stays the caller's); null when it cannot be mapped.
    static std::unique_ptr<DmaBufMapping> map(int fd);
    ~DmaBufMapping();

    DmaBufMapping(const DmaBufMapping&) = delete;
    DmaBufMapping& operator=(const DmaBufMapping&) = delete;

    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // Around each read of the data.
    void beginRead();
    void endRead();

private:
    DmaBufMapping(int fd, const std::uint8_t* data, std::size_t size);
    void sync(std::uint64_t flags);

    int m_fd;
    const std::uint8_t* m_data;
    std::size_t m_size;
    bool m_syncs = true;
};
