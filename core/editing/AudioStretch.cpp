/*
 * Changes the tempo of 16-bit sound by passing it through SoundTouch as floats and queuing the
 * result in m_outputBuffer, from which Process serves each request. Input and output counts need
 * not match, so surplus waits in the queue and a shortage becomes silence. At speed 1 both are
 * bypassed. Call flush on a jump in position.
 */
#include "editing/AudioStretch.h"

#include <SoundTouch.h>

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Frames taken per receive call; the drain loop repeats, so this limits the scratch buffer and not
// the output.
constexpr int kDrainFrames = 8192;
}

AudioStretch::AudioStretch()
    : m_soundTouch(std::make_unique<soundtouch::SoundTouch>())
{
    qDebug() << "AudioStretch: SoundTouch SAMPLETYPE size =" << int(sizeof(soundtouch::SAMPLETYPE))
             << ", mode =" << "FLOAT (32-bit), 16-bit at the boundary";
    initSoundTouch();
}

AudioStretch::~AudioStretch() = default;

void AudioStretch::initSoundTouch()
{
    m_soundTouch->setSampleRate(uint(m_sampleRate));
    m_soundTouch->setChannels(uint(m_channels));
    // Only the tempo varies; pitch and rate stay at 1.0, so speech keeps its height.
    m_soundTouch->setTempo(m_speed);
    m_soundTouch->setPitch(1.0);
    m_soundTouch->setRate(1.0);
    m_soundTouch->setSetting(SETTING_USE_AA_FILTER, 1);
    m_soundTouch->setSetting(SETTING_USE_QUICKSEEK, 0);
    m_soundTouch->setSetting(SETTING_SEQUENCE_MS, 40);
    m_soundTouch->setSetting(SETTING_SEEKWINDOW_MS, 15);
    m_soundTouch->setSetting(SETTING_OVERLAP_MS, 8);
    m_ready = true;
}

void AudioStretch::setSpeed(double speed)
{
    // Compared with the last accepted speed, so tiny steps are not lost for good: from 1.0, 1.0005
    // is ignored but 1.002 is taken.
    if (std::abs(m_speed - speed) < 0.001)
        return;
    m_speed = speed;
    if (m_ready)
        m_soundTouch->setTempo(speed);
}

void AudioStretch::setChannels(int channels)
{
    if (channels == m_channels)
        return;
    m_channels = channels;
    if (m_ready)
        m_soundTouch->setChannels(uint(channels));
}

void AudioStretch::setSampleRate(int rate)
{
    if (rate == m_sampleRate)
        return;
    m_sampleRate = rate;
    if (m_ready)
        m_soundTouch->setSampleRate(uint(rate));
}

int AudioStretch::Process(int inFrames, const short* in, short* out, int outFrames)
{
    if (!m_ready)
        return 0;
    const size_t channels = size_t(m_channels);
    if (std::abs(m_speed - 1.0) < 0.001) {
        const int n = std::min(inFrames, outFrames);
        std::memcpy(out, in, size_t(n) * channels * sizeof(short));
        return n;
    }
    if (inFrames > 0) {
        m_floatIn.resize(size_t(inFrames) * channels);
        // Maps 16-bit values to -1..1, so 16384 becomes 0.5. The way back clamps, as filtering can
        // overshoot full scale.
        for (size_t i = 0; i < m_floatIn.size(); ++i)
            m_floatIn[i] = float(in[i]) / 32768.0f;
        m_soundTouch->putSamples(m_floatIn.data(), uint(inFrames));
        m_floatOut.resize(size_t(kDrainFrames) * channels);
        for (;;) {
            const uint got = m_soundTouch->receiveSamples(m_floatOut.data(), kDrainFrames);
            if (got == 0)
                break;
            for (size_t i = 0; i < size_t(got) * channels; ++i)
                m_outputBuffer.push_back(short(std::clamp(std::lround(m_floatOut[i] * 32768.0f), -32768L, 32767L)));
        }
    }
    // m_readPos counts samples: with 2000 queued and 400 read, stereo has (2000 - 400) / 2 = 800
    // frames left.
    const size_t available = (m_outputBuffer.size() - m_readPos) / channels;
    const size_t n = std::min(size_t(outFrames), available);
    if (n > 0)
        std::memcpy(out, m_outputBuffer.data() + m_readPos, n * channels * sizeof(short));
    m_readPos += n * channels;
    // Erasing moves the unread rest to the front, so it waits until the read part is over 1024
    // samples and more than half the queue.
    if (m_readPos > 1024 && m_readPos > m_outputBuffer.size() / 2) {
        m_outputBuffer.erase(m_outputBuffer.begin(), m_outputBuffer.begin() + std::ptrdiff_t(m_readPos));
        m_readPos = 0;
    }
    if (n < size_t(outFrames))
        std::memset(out + n * channels, 0, (size_t(outFrames) - n) * channels * sizeof(short));
    return outFrames;
}

int AudioStretch::primingFrames() const
{
    const int initial = m_soundTouch->getSetting(SETTING_INITIAL_LATENCY);
    const int output = m_soundTouch->getSetting(SETTING_NOMINAL_OUTPUT_SEQUENCE);
    // With an initial latency of 4000 and an output sequence of 2000 this gives 3000 frames; it
    // never goes below zero.
    return std::max(0, initial - output / 2);
}

void AudioStretch::flush()
{
    m_soundTouch->clear();
    m_outputBuffer.clear();
    m_readPos = 0;
}
