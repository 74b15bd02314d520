/*
 * Turns each request into device samples: reads both tracks from the requested source place,
 * applies the mutes, mixes, and either copies the result or sends it through the stretcher. At
 * another speed it reads speed times as many source frames as the device wants, and stays ahead of
 * the clock by what first filled the stretcher. A seek raises the generation under the same mutex,
 * so a request is either finished before the seek or dropped after it.
 */
#include "editing/PreviewSound.h"

#include "compose/AudioDecoder.h"
#include "editing/AudioStretch.h"

#include <cstring>

PreviewSound::PreviewSound(std::shared_ptr<AudioDecoder> systemAudio, std::shared_ptr<AudioDecoder> microphone,
                           int channels, int sampleRate, AVSampleFormat format)
    : m_system(std::move(systemAudio))
    , m_microphone(std::move(microphone))
    , m_channels(channels)
    , m_sampleRate(sampleRate)
    , m_format(format)
{
    m_mix.setChannels(channels);
    m_mix.setFormat(format);
}

// Defined here, where AudioStretch is a complete type, as the unique_ptr needs for deleting it.
PreviewSound::~PreviewSound() = default;

void PreviewSound::seek(qint64 sourceMs)
{
    std::lock_guard lock(m_mutex);
    ++m_generation;
    m_system.seek(sourceMs);
    m_microphone.seek(sourceMs);
    resetStretch();
}

void PreviewSound::resetStretch()
{
    if (m_stretcher)
        m_stretcher->flush();
    // The lead stands for frames the stretcher was primed with, so it goes back to 0 with the
    // flush and the next stretch primes again.
    m_stretchLead = 0;
    m_stretchCarry = 0;
}

quint64 PreviewSound::generation() const
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

bool PreviewSound::hasStretcher() const
{
    std::lock_guard lock(m_mutex);
    return m_stretcher != nullptr;
}

qint64 PreviewSound::nextSystemSample() const
{
    std::lock_guard lock(m_mutex);
    return m_system.nextSample();
}

qint64 PreviewSound::nextMicrophoneSample() const
{
    std::lock_guard lock(m_mutex);
    return m_microphone.nextSample();
}

void PreviewSound::getRequireAudioData(QByteArray& buffer, PreviewSoundTrack& track, const Request& request,
                                       qint64 startSample, int sourceFrames)
{
    if (!track.hasDecoder())
        return;
    // A slice ending at 2000 ms ends at sample 96000 at 48000 Hz; from sample 95760 only 240
    // frames are playable. The stretch lead can put the start past the limit, hence the floor of
    // 0.
    const qint64 playable = qMax<qint64>(0, request.sourceLimitMs * m_sampleRate / 1000 - startSample);
    track.fill(reinterpret_cast<qint16*>(buffer.data()), sourceFrames, startSample,
               int(qMin<qint64>(playable, sourceFrames)));
}

void PreviewSound::updateAudioData(void* buffer, const Request& request)
{
    const int bytesPerFrame = av_get_bytes_per_sample(m_format) * m_channels;
    const bool stretching = request.speed != 1.0;
    std::lock_guard lock(m_mutex);
    if (request.generation != m_generation)
        return; // a seek came after this request was computed
    // Has to come before startSample is worked out, since that adds the lead.
    if (!stretching && m_stretchLead > 0)
        resetStretch(); // back at speed 1: the tracks realign to the clock
    if (stretching && !m_stretcher) {
        m_stretcher = std::make_unique<AudioStretch>();
        m_stretcher->setSampleRate(m_sampleRate);
        m_stretcher->setChannels(m_channels);
        m_stretcher->setFormat(m_format);
    }
    if (stretching)
        m_stretcher->setSpeed(request.speed);
    // A stretch that begins reads ahead by the stretcher's latency, so what it plays is what
    // lies at the clock.
    const int priming = stretching && m_stretchLead == 0 ? m_stretcher->primingFrames() : 0;
    // At 48000 Hz, 1500 ms is sample 72000. The lead is added because the tracks have been read
    // that much further; without it they would seem to have drifted and realign.
    const qint64 startSample = request.sourceMs * m_sampleRate / 1000 + m_stretchLead;
    // Whole source frames per request, the fractions carried on, so the tracks keep pace with
    // the clock at any speed.
    const double exactFrames = double(request.frameCount) * request.speed + (stretching ? m_stretchCarry : 0.0);
    // For 441 frames at speed 1.5, 661.5 are due: this request takes 661 and carries 0.5, and the
    // next takes 662.
    const int sourceFrames = int(exactFrames) + priming;
    if (stretching)
        m_stretchCarry = exactFrames - double(int(exactFrames));
    // Added only after startSample is taken, so the priming request itself starts at the clock and
    // the later ones start past what it read.
    m_stretchLead += priming;

    QByteArray system(qsizetype(sourceFrames) * bytesPerFrame, '\0');
    QByteArray microphone(system.size(), '\0');
    // The tracks are 16-bit stereo; any other device format stays silent.
    if (m_format == AV_SAMPLE_FMT_S16 && m_channels == PreviewSoundTrack::kChannels) {
        getRequireAudioData(system, m_system, request, startSample, sourceFrames);
        getRequireAudioData(microphone, m_microphone, request, startSample, sourceFrames);
    }
    // Stays zero when both tracks are muted. Muted tracks were still read above, so they are in
    // step with the clock when switched on again.
    QByteArray mixed(system.size(), '\0');
    if (!request.muteSystemAudio && request.muteMicrophone)
        mixed = system;
    else if (request.muteSystemAudio && !request.muteMicrophone)
        mixed = microphone;
    else if (!request.muteSystemAudio && !request.muteMicrophone)
        m_mix.process(mixed, system, microphone);

    // At speed 1 there is neither priming nor carry, so sourceFrames equals frameCount and mixed
    // holds just the bytes copied.
    if (!stretching) {
        std::memcpy(buffer, mixed.constData(), size_t(request.frameCount) * size_t(bytesPerFrame));
        return;
    }
    m_stretcher->Process(sourceFrames, reinterpret_cast<const short*>(mixed.constData()),
                         static_cast<short*>(buffer), int(request.frameCount));
}
