/*
 * Serves a recording as one continuous run of frames: take() first counts down the leading
 * silence, then copies from m_buffer and refills it from the decoder when it is used up. With a
 * lead of 1500 frames, two takes of 1024 give 1024 silent frames, then 476 silent and 548 decoded
 * ones.
 */
#include "subtitles/PlacedSoundInput.h"

#include <algorithm>

namespace {
constexpr int kChunkFrames = 1024;
constexpr int kChannels = SubtitleSoundDecoder::kChannels;
} // namespace

PlacedSoundInput::PlacedSoundInput(int number)
    : m_decoder(number)
{
}

bool PlacedSoundInput::open(const QString& path)
{
    if (!m_decoder.open(path))
        return false;
    // The lead is read after this first fill; the sound it decoded stays in m_buffer for take().
    m_decoder.fill(m_buffer, 1);
    m_leadRemaining = m_decoder.leadFrames();
    return true;
}

int PlacedSoundInput::take(float* out, int frames)
{
    int produced = 0;
    while (produced < frames) {
        if (m_leadRemaining > 0) {
            const int n = int(std::min<qint64>(m_leadRemaining, frames - produced));
            std::fill(out + produced * kChannels, out + (produced + n) * kChannels, 0.0f);
            m_leadRemaining -= n;
            produced += n;
            continue;
        }
        if (m_readPos == m_buffer.size()) {
            m_buffer.clear();
            m_readPos = 0;
            m_decoder.fill(m_buffer, kChunkFrames);
            if (m_buffer.empty())
                break;
        }
        const size_t available = (m_buffer.size() - m_readPos) / kChannels;
        const int n = int(std::min<size_t>(available, size_t(frames - produced)));
        std::copy_n(m_buffer.data() + m_readPos, n * kChannels, out + produced * kChannels);
        m_readPos += size_t(n) * kChannels;
        produced += n;
        // Silence is not counted here, unlike in the return value.
        m_decodedFrames += n;
    }
    return produced;
}
