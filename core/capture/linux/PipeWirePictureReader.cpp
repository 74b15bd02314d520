/*
 * Copies a stream buffer's picture into a pooled buffer that consumers may keep after the stream
 * buffer has gone back. setFormat() has to come first, as size, byte order and modifier are taken
 * from it. read() then filters out buffers without a picture, limits how many pictures are out,
 * picks the visible part and passes it to readMemory() or readDmaBuf() by the type of the first
 * data block. Mappings of linear DMA-BUFs are kept between reads, until forget() or the next
 * setFormat().
 */
#include "capture/linux/PipeWirePictureReader.h"

#include "capture/linux/DmaBufMapping.h"
#include "capture/linux/EglDmaBufImporter.h"
#include "capture/linux/PipeWirePictureCopy.h"

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>

#include <algorithm>
#include <vector>

PipeWirePictureReader::PipeWirePictureReader() = default;

PipeWirePictureReader::~PipeWirePictureReader() = default;

void PipeWirePictureReader::setFormat(const PipeWireVideoFormats::Negotiated& format)
{
    // Pooled pictures are worth keeping across a change of format or modifier alone, as the
    // targets are BGRA8 either way. Mappings go at any change: they are found by buffer address,
    // and a new buffer may turn up at an old one.
    if (!m_format || m_format->size != format.size)
        m_pool.flush();
    m_format = format;
    m_mappings.clear();
}

bool PipeWirePictureReader::hasPicture(spa_buffer* buffer)
{
    if (!buffer || buffer->n_datas < 1 || !buffer->datas[0].chunk)
        return false;
    const spa_chunk* chunk = buffer->datas[0].chunk;
    if (chunk->size == 0 || (chunk->flags & SPA_CHUNK_FLAG_CORRUPTED))
        return false;
    // The header metadata is optional; without it the chunk's own flags decide.
    const auto* header = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
    return !header || !(header->flags & SPA_META_HEADER_FLAG_CORRUPTED);
}

PipeWirePictureReader::Result PipeWirePictureReader::read(spa_buffer* buffer, PixelBufferRef* picture)
{
    if (!hasPicture(buffer))
        return Result::NoPicture;
    if (!m_format)
        return Result::Unreadable;
    // Pictures only this reader still holds are given back.
    m_inFlight.erase(std::remove_if(m_inFlight.begin(), m_inFlight.end(),
                                    [](const PixelBufferRef& p) { return p->referenceCount() == 1; }),
                     m_inFlight.end());
    // m_inFlight holds one reference to each picture handed out, so what the sweep above leaves is
    // held elsewhere too. With 16 left, nothing is read until a consumer lets one go.
    if (int(m_inFlight.size()) >= kMaxPicturesInFlight)
        return Result::Busy;
    const QRect rect = PipeWirePictureCopy::visibleRect(buffer, m_format->size);
    PixelBufferRef target = m_pool.acquire(PixelBuffer::Format::BGRA8, rect.width(), rect.height());
    if (!target)
        return Result::Unreadable;
    const Result result = buffer->datas[0].type == SPA_DATA_DmaBuf ? readDmaBuf(buffer, rect, *target)
                                                                    : readMemory(buffer, rect, *target);
    // The list takes its own reference before the caller's is moved out. After a failed read
    // *picture and m_lastVisible stay as they were, and the target loses its last reference here.
    if (result == Result::Picture) {
        m_lastVisible = rect;
        m_inFlight.push_back(target);
        *picture = std::move(target);
    }
    return result;
}

PipeWirePictureReader::Result PipeWirePictureReader::readMemory(spa_buffer* buffer, const QRect& rect, PixelBuffer& target)
{
    const spa_data& data = buffer->datas[0];
    if ((data.type != SPA_DATA_MemPtr && data.type != SPA_DATA_MemFd) || !data.data || data.maxsize == 0)
        return Result::Unreadable;
    // The chunk's numbers are the producer's: its data must lie inside the block.
    const spa_chunk& chunk = *data.chunk;
    // The offset wraps within the block and the size is cut to what follows it: with maxsize 1000,
    // offset 200 and size 900, the size becomes 800. copy() counts from the start of the memory,
    // so it is given offset + size, here 1000. The check for a zero maxsize above also guards the
    // modulo.
    const std::size_t offset = chunk.offset % data.maxsize;
    const std::size_t size = std::min<std::size_t>(chunk.size, data.maxsize - offset);
    // A stride of 0 is taken as tightly packed rows, 7680 bytes for a width of 1920. A negative
    // one passes through here and is refused by copy().
    const std::int64_t stride = chunk.stride != 0 ? chunk.stride : std::int64_t(m_format->size.width()) * 4;
    const auto* memory = static_cast<const std::uint8_t*>(data.data);
    return PipeWirePictureCopy::copy(memory, offset + size, offset, stride, rect,
                                     PipeWireVideoFormats::isRedFirst(m_format->format), target)
        ? Result::Picture
        : Result::Unreadable;
}

PipeWirePictureReader::Result PipeWirePictureReader::readDmaBuf(spa_buffer* buffer, const QRect& rect, PixelBuffer& target)
{
    if (!m_format->modifier)
        return Result::Unreadable;
    const std::uint64_t modifier = *m_format->modifier;
    if (modifier == PipeWireVideoFormats::kLinearModifier) {
        const spa_data& data = buffer->datas[0];
        auto found = m_mappings.find(buffer);
        // Mapped at the buffer's first picture and reused for its later ones.
        if (found == m_mappings.end()) {
            std::unique_ptr<DmaBufMapping> mapping = DmaBufMapping::map(int(data.fd));
            if (!mapping)
                return Result::ImportFailed;
            found = m_mappings.emplace(buffer, std::move(mapping)).first;
        }
        DmaBufMapping& mapping = *found->second;
        const std::int64_t stride = data.chunk->stride != 0 ? data.chunk->stride : std::int64_t(m_format->size.width()) * 4;
        mapping.beginRead();
        // The result is kept rather than returned at once, so that endRead() also follows a
        // refused copy.
        const bool copied = PipeWirePictureCopy::copy(mapping.data(), mapping.size(), data.chunk->offset, stride, rect,
                                                      PipeWireVideoFormats::isRedFirst(m_format->format), target);
        mapping.endRead();
        return copied ? Result::Picture : Result::Unreadable;
    }
    // ImportFailed, unlike Unreadable, makes the stream withdraw this modifier and negotiate
    // again.
    if (!m_importer)
        return Result::ImportFailed;
    std::vector<EglDmaBufImporter::Plane> planes;
    // A layout may spread one picture over several planes, with compression data in a plane of its
    // own, for example; DRM allows four at most. Strides must be positive here because they are
    // passed on unsigned.
    for (std::uint32_t i = 0; i < buffer->n_datas && i < 4; ++i) {
        const spa_data& data = buffer->datas[i];
        if (data.type != SPA_DATA_DmaBuf || data.fd < 0 || !data.chunk || data.chunk->stride <= 0)
            return Result::Unreadable;
        planes.push_back({int(data.fd), data.chunk->offset, std::uint32_t(data.chunk->stride)});
    }
    return m_importer->read(PipeWireVideoFormats::drmFourcc(m_format->format), m_format->size, modifier, planes, rect,
                            target)
        ? Result::Picture
        : Result::ImportFailed;
}

void PipeWirePictureReader::forget(spa_buffer* buffer)
{
    m_mappings.erase(buffer);
}
