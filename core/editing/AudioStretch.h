#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace soundtouch {
class SoundTouch;
}

// Tempo change of 16-bit interleaved sound for slices played at another speed. Debian's
// SoundTouch works on float samples, so samples are converted at its boundary.
class AudioStretch
{
public:
    AudioStretch();
    ~AudioStretch();
    AudioStretch(const AudioStretch&) = delete;
    AudioStretch& operator=(const AudioStretch&) = delete;

    void setSpeed(double speed);
    void setChannels(int channels);
    void setSampleRate(int rate);
    void setFormat(AVSampleFormat format) { m_format = format; }
    double speed() const { return m_speed; }
    // Writes outFrames frames (silence where the stretcher has none yet) and returns that
    // count; at speed 1 copies min(inFrames, outFrames) frames and returns that.
    int Process(int inFrames, const short* in, short* out, int outFrames);
    // Input frames to feed ahead when a stretch begins, so its output starts in step with
    // its input instead of trailing it by the stretcher's own latency.
    int primingFrames() const;
    // Forgets everything buffered, so nothing from before a jump plays after it.
    void flush();

private:
    void initSoundTouch();

    std::unique_ptr<soundtouch::SoundTouch> m_soundTouch;
    double m_speed = 1.0;
    int m_channels = 2;
    int m_sampleRate = 44100;
    int m_format = AV_SAMPLE_FMT_S16;
    bool m_ready = false;
    std::vector<short> m_outputBuffer;
    size_t m_readPos = 0;
    std::vector<float> m_floatIn;
    std::vector<float> m_floatOut;
};
