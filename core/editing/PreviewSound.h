#pragma once

#include "editing/AudioMix.h"
#include "editing/PreviewSoundTrack.h"

#include <QtGlobal>

#include <memory>
#include <mutex>

class AudioStretch;

// Fills the preview's sound device: both recorded tracks read in step with the clock, the
// mute switches applied, mixed, and stretched for slices at another speed. The device
// thread fills; the GUI thread seeks. One mutex guards the tracks and the stretcher.
class PreviewSound
{
public:
    PreviewSound(std::shared_ptr<AudioDecoder> systemAudio, std::shared_ptr<AudioDecoder> microphone,
                 int channels, int sampleRate, AVSampleFormat format);
    ~PreviewSound();

    struct Request {
        unsigned frameCount = 0;
        double speed = 1.0;
        qint64 sourceMs = 0; // the source position at the clock
        qint64 sourceLimitMs = 0; // where the slice under the clock ends
        bool muteSystemAudio = false;
        bool muteMicrophone = false;
        quint64 generation = 0; // generation() when the request was computed
    };

    // Sends both tracks to the source time and forgets stretched sound; requests computed
    // before it are left silent.
    void seek(qint64 sourceMs);
    quint64 generation() const;
    // buffer arrives filled with silence.
    void updateAudioData(void* buffer, const Request& request);
    bool hasStretcher() const;
    // Where the next sample of each track comes from (-1: not aligned), for tests.
    qint64 nextSystemSample() const;
    qint64 nextMicrophoneSample() const;

private:
    void getRequireAudioData(QByteArray& buffer, PreviewSoundTrack& track, const Request& request,
                             qint64 startSample, int sourceFrames);
    // Drops what the stretcher holds; under the mutex.
    void resetStretch();

    mutable std::mutex m_mutex;
    PreviewSoundTrack m_system;
    PreviewSoundTrack m_microphone;
    std::unique_ptr<AudioStretch> m_stretcher;
    AudioMix m_mix;
    int m_channels;
    int m_sampleRate;
    AVSampleFormat m_format;
    quint64 m_generation = 0;
    // Source frames the tracks have been read ahead of the clock to fill the stretcher.
    int m_stretchLead = 0;
    // The fraction of a source frame a stretched request could not take.
    double m_stretchCarry = 0;
};
