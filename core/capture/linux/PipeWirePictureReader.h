#pragma once

#include "capture/PixelBufferPool.h"
#include "capture/PixelBufferRef.h"
#include "capture/linux/PipeWireVideoFormats.h"

#include <QRect>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class DmaBufMapping;
class EglDmaBufImporter;
struct spa_buffer;

// Turns the pictures of a stream's buffers into pooled opaque BGRA8 buffers, in the agreed
// format: from shared memory, from a linear DMA-BUF it maps, or through the EGL importer for any
// other layout. What a buffer says about its memory is checked before anything is read.
class PipeWirePictureReader
{
public:
    enum class Result {
        Picture,
        NoPicture,    // the buffer carries none: an empty or corrupted chunk (a cursor update alone)
        Unreadable,   // it claims memory it does not have, or a layout this reader cannot read
        ImportFailed, // the DMA-BUF's layout could not be imported
        Busy,         // every picture made lately is still held by consumers
    };

    // Pictures consumers may hold at once; past that a new one is skipped rather than memory
    // grown without bound (as the X11 stream does).
    static constexpr int kMaxPicturesInFlight = 16;

    PipeWirePictureReader();
    ~PipeWirePictureReader();

    PipeWirePictureReader(const PipeWirePictureReader&) = delete;
    PipeWirePictureReader& operator=(const PipeWirePictureReader&) = delete;

    // Without one only shared memory and linear DMA-BUFs are read.
    void setImporter(EglDmaBufImporter* importer) { m_importer = importer; }
    void setFormat(const PipeWireVideoFormats::Negotiated& format);
    // Whether the buffer carries a picture worth reading.
    static bool hasPicture(spa_buffer* buffer);
    Result read(spa_buffer* buffer, PixelBufferRef* picture);
    // The part of the frame the last picture showed (the producer's crop).
    QRect lastVisibleRect() const { return m_lastVisible; }
    // The buffer is going away: its mapping with it.
    void forget(spa_buffer* buffer);

private:
    Result readMemory(spa_buffer* buffer, const QRect& rect, PixelBuffer& target);
    Result readDmaBuf(spa_buffer* buffer, const QRect& rect, PixelBuffer& target);

    EglDmaBufImporter* m_importer = nullptr;
    std::optional<PipeWireVideoFormats::Negotiated> m_format;
    PixelBufferPool m_pool;
    std::unordered_map<spa_buffer*, std::unique_ptr<DmaBufMapping>> m_mappings;
    std::vector<PixelBufferRef> m_inFlight;
    QRect m_lastVisible;
};
