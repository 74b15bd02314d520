/*
 * Adds two 16-bit stereo buffers sample by sample, or copies the first for other formats.
 */
#include "editing/AudioMix.h"

#include <algorithm>
#include <cstring>

void AudioMix::process(QByteArray& out, const QByteArray& first, const QByteArray& second) const
{
    const qsizetype bytes = std::min({out.size(), first.size(), second.size()});
    if (m_format != AV_SAMPLE_FMT_S16 || m_channels != 2) {
        std::memcpy(out.data(), first.constData(), size_t(std::min(out.size(), first.size())));
        return;
    }
    const auto* a = reinterpret_cast<const qint16*>(first.constData());
    const auto* b = reinterpret_cast<const qint16*>(second.constData());
    auto* mixed = reinterpret_cast<qint16*>(out.data());
    // Counts samples, not frames. Adding as int lets 30000 + 10000 reach 40000 and clamp to 32767
    // instead of wrapping.
    for (qsizetype i = 0; i < bytes / 2; ++i)
        mixed[i] = qint16(std::clamp(int(a[i]) + int(b[i]), -32768, 32767));
}
