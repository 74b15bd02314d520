#include "recording/AudioMixer.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kDefaultRate = 48000;
constexpr int kDefaultChannels = 2;
constexpr int kMaxChannels = 32;

// Adds count samples of source to mix, saturating each running sum to [low, high].
template <typename Sample, typename Wide>
void addSaturated(char* mix, const char* source, qsizetype count, Wide low, Wide high)
{
    for (qsizetype i = 0; i < count; ++i) {
        Sample a;
        Sample b;
        std::memcpy(&a, mix + i * qsizetype(sizeof(Sample)), sizeof(Sample));
        std::memcpy(&b, source + i * qsizetype(sizeof(Sample)), sizeof(Sample));
        const Sample sum = Sample(std::clamp(Wide(a) + Wide(b), low, high));
        std::memcpy(mix + i * qsizetype(sizeof(Sample)), &sum, sizeof(Sample));
    }
}

} // namespace

AudioFormat AudioMixer::mixableFormat(const AudioFormat& format)
{
    AudioFormat mixable;
    mixable.sampleRate = format.sampleRate > 0 ? format.sampleRate : kDefaultRate;
    mixable.channels = format.channels >= 1 && format.channels <= kMaxChannels ? format.channels
                                                                               : kDefaultChannels;
    mixable.isFloat = format.isFloat;
    mixable.bitsPerSample = format.isFloat ? 32 : 16;
    mixable.isNonInterleaved = false;
    return mixable;
}

void AudioMixer::reset(int sourceCount)
{
    m_buffers.clear();
    m_buffers.resize(std::size_t(qMax(sourceCount, 0)));
}

void AudioMixer::clear()
{
    m_buffers.clear();
}

void AudioMixer::setFormat(const AudioFormat& format)
{
    m_format = mixableFormat(format);
}

qsizetype AudioMixer::chunkBytes() const
{
    const qsizetype frameBytes = qsizetype(m_format.channels) * (m_format.bitsPerSample / 8);
    return qMax<qsizetype>(1, m_format.sampleRate / (1000 / kChunkMs)) * frameBytes;
}

qsizetype AudioMixer::capBytes() const
{
    return chunkBytes() * (kBufferCapMs / kChunkMs);
}

bool AudioMixer::append(int sourceIndex, const AudioData& block)
{
    if (sourceIndex < 0 || sourceIndex >= sourceCount())
        return false;
    AppAudioBuffer& buffer = m_buffers[std::size_t(sourceIndex)];
    buffer.hasData = true;
    if (!buffer.converter || !(buffer.converter->target() == m_format))
        buffer.converter = std::make_unique<AudioSampleConverter>(m_format);
    if (!buffer.converter->convert(block, &buffer.data)) {
        if (!buffer.warnedUnreadable) {
            qWarning() << "[AudioManager] 应用音频块格式无法读取，已丢弃 sourceIndex:" << sourceIndex
                       << "sampleRate:" << block.sampleRate << "channels:" << block.channels
                       << "bits:" << block.bitsPerSample << "isFloat:" << block.isFloat;
            buffer.warnedUnreadable = true;
        }
        return false;
    }
    return buffer.data.size() > capBytes();
}

qsizetype AudioMixer::bufferedBytes(int sourceIndex) const
{
    if (sourceIndex < 0 || sourceIndex >= sourceCount())
        return 0;
    return m_buffers[std::size_t(sourceIndex)].data.size();
}

bool AudioMixer::hasData(int sourceIndex) const
{
    return sourceIndex >= 0 && sourceIndex < sourceCount() && m_buffers[std::size_t(sourceIndex)].hasData;
}

QByteArray AudioMixer::mixReady()
{
    QByteArray mixed;
    const qsizetype chunk = chunkBytes();
    while (anyBufferHolds(chunk) && mixOnce(chunk, &mixed) > 0) {
    }
    return mixed;
}

QByteArray AudioMixer::mixAll()
{
    for (AppAudioBuffer& buffer : m_buffers) {
        if (buffer.converter)
            buffer.converter->flush(&buffer.data);
    }
    QByteArray mixed;
    const qsizetype chunk = chunkBytes();
    while (mixOnce(chunk, &mixed) > 0) {
    }
    return mixed;
}

bool AudioMixer::anyBufferHolds(qsizetype bytes) const
{
    return std::any_of(m_buffers.begin(), m_buffers.end(),
                       [bytes](const AppAudioBuffer& buffer) { return buffer.data.size() >= bytes; });
}

qsizetype AudioMixer::mixOnce(qsizetype limit, QByteArray* out)
{
    // Sources that are empty, or silent so far, do not hold the others back.
    qsizetype smallest = 0;
    for (const AppAudioBuffer& buffer : m_buffers) {
        if (buffer.hasData && !buffer.data.isEmpty() && (smallest == 0 || buffer.data.size() < smallest))
            smallest = buffer.data.size();
    }
    const qsizetype bytes = qMin(smallest, limit);
    if (bytes <= 0)
        return 0;

    const qsizetype start = out->size();
    out->resize(start + bytes);
    char* mix = out->data() + start;
    std::memset(mix, 0, std::size_t(bytes));
    for (AppAudioBuffer& buffer : m_buffers) {
        if (!buffer.hasData || buffer.data.size() < bytes)
            continue;
        if (m_format.isFloat)
            addSaturated<float, float>(mix, buffer.data.constData(), bytes / 4, -1.0f, 1.0f);
        else
            addSaturated<qint16, int>(mix, buffer.data.constData(), bytes / 2, -32768, 32767);
        buffer.data.remove(0, bytes);
    }
    return bytes;
}
