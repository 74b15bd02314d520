#pragma once

#include "capture/AudioData.h"
#include "capture/AudioFormat.h"
#include "recording/AudioSampleConverter.h"

#include <QByteArray>

#include <memory>
#include <vector>

// Mixes the sound of several applications into one stream. Every source has its own buffer;
// blocks are converted to the mix format as they arrive, so the buffers always hold whole
// frames of that one format.
class AudioMixer
{
public:
    static constexpr int kChunkMs = 20;
    // A buffer is never left holding more than this; the caller mixes at once when it would.
    static constexpr int kBufferCapMs = 1000;

    // The format a mix is made in: interleaved, 32-bit float for float sound, else 16-bit.
    static AudioFormat mixableFormat(const AudioFormat& format);

    // Discards every buffer and makes sourceCount empty ones.
    void reset(int sourceCount);
    void clear();
    bool isEmpty() const { return m_buffers.empty(); }
    int sourceCount() const { return int(m_buffers.size()); }

    void setFormat(const AudioFormat& format);
    const AudioFormat& format() const { return m_format; }
    qsizetype chunkBytes() const;
    qsizetype capBytes() const;

    // Converts the block to the mix format and appends it to buffer sourceIndex (an index
    // without buffer is ignored). True when that buffer now holds more than the cap.
    bool append(int sourceIndex, const AudioData& block);
    qsizetype bufferedBytes(int sourceIndex) const;
    bool hasData(int sourceIndex) const;

    // Mixes every whole chunk that is ready: runs while any buffer holds a chunk.
    QByteArray mixReady();
    // At the end: takes what the converters still hold and mixes until every buffer is empty.
    QByteArray mixAll();

private:
    struct AppAudioBuffer
    {
        QByteArray data;
        bool hasData = false;
        bool warnedUnreadable = false;
        std::unique_ptr<AudioSampleConverter> converter;
    };

    bool anyBufferHolds(qsizetype bytes) const;
    // One mix step of at most limit bytes at the pace of the smallest non-empty buffer;
    // appends the result to out and returns its size (0 when nothing was mixed).
    qsizetype mixOnce(qsizetype limit, QByteArray* out);

    std::vector<AppAudioBuffer> m_buffers;
    AudioFormat m_format = mixableFormat(AudioFormat{});
};
