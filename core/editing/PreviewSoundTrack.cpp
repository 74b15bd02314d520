#include "editing/PreviewSoundTrack.h"

#include "compose/AudioDecoder.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
}

namespace {
// Further apart than this, the delivered sound is elsewhere (a seek, a cut) and realigns at
// once.
constexpr qint64 kMaxDriftSamples = PreviewSoundTrack::kRate * 60 / 1000;
// Apart by more than this in a few requests in a row (the device stalled, or its latency
// changed), it realigns too; a single request's jitter in the reported latency does not.
constexpr qint64 kStepDriftSamples = PreviewSoundTrack::kRate * 6 / 1000;
constexpr int kStepDriftRequests = 3;
}

PreviewSoundTrack::PreviewSoundTrack(std::shared_ptr<AudioDecoder> decoder)
    : m_decoder(std::move(decoder))
{
}

void PreviewSoundTrack::seek(qint64 sourceMs)
{
    if (m_decoder)
        m_decoder->seek(sourceMs);
    m_current = DecodeFrame();
    m_offset = 0;
    m_aligned = false;
    m_driftedRequests = 0;
}

bool PreviewSoundTrack::takeFrame()
{
    if (m_current.frame && m_offset < m_current.frame->nb_samples)
        return true;
    if (m_current.frame)
        m_decoder->freeFrame(m_current);
    m_current = DecodeFrame();
    m_offset = 0;
    if (!m_decoder->hasValidFrame())
        return false;
    m_current = m_decoder->getNextFrame();
    return m_current.frame != nullptr;
}

bool PreviewSoundTrack::alignTo(qint64 sample)
{
    for (;;) {
        if (!takeFrame())
            return false;
        const qint64 start = m_current.pts + m_offset;
        const qint64 end = m_current.pts + m_current.frame->nb_samples;
        if (end <= sample) {
            m_offset = m_current.frame->nb_samples;
            continue;
        }
        if (start < sample)
            m_offset = int(sample - m_current.pts);
        m_nextSample = m_current.pts + m_offset;
        m_aligned = true;
        return true;
    }
}

void PreviewSoundTrack::fill(qint16* out, int frames, qint64 startSample, int playableFrames)
{
    if (!m_decoder)
        return;
    if (m_aligned) {
        const qint64 drift = std::llabs(m_nextSample - startSample);
        m_driftedRequests = drift > kStepDriftSamples ? m_driftedRequests + 1 : 0;
        if (drift > kMaxDriftSamples || m_driftedRequests >= kStepDriftRequests)
            m_aligned = false;
    }
    if (!m_aligned)
        m_driftedRequests = 0;
    if (!m_aligned && !alignTo(startSample))
        return;
    int written = 0;
    // Silence until a frame that starts later than the request (a track beginning later).
    if (m_nextSample > startSample)
        written = int(std::min<qint64>(m_nextSample - startSample, frames));
    const int limit = std::min(frames, playableFrames);
    while (written < limit) {
        if (!takeFrame()) {
            m_aligned = false; // ran dry: realign at the next request
            return;
        }
        const int available = m_current.frame->nb_samples - m_offset;
        const int n = std::min(available, limit - written);
        std::memcpy(out + qsizetype(written) * kChannels,
                    reinterpret_cast<const qint16*>(m_current.frame->data[0]) + qsizetype(m_offset) * kChannels,
                    size_t(n) * kChannels * sizeof(qint16));
        m_offset += n;
        written += n;
        m_nextSample = m_current.pts + m_offset;
    }
}
