#pragma once

#include "editing/AudioPlayerConfig.h"

#include <QString>

#include <memory>

class SoundOutputLatency;
struct ma_context;
struct ma_device;

// The preview's sound output on miniaudio. Its data callback is the preview clock.
class AudioPlayer
{
public:
    AudioPlayer();
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    bool init(const AudioPlayerConfig& config);
    bool start();
    // The back-end miniaudio opened ("PulseAudio", "ALSA", "Null"; empty when none).
    QString backendName() const;
    // Pumped back-end only: one device request on the caller's thread, whose sound is heard
    // latencyMs after it.
    void pump(void* output, unsigned frameCount, double latencyMs = 0);
    // Only inside the callback: ms from now until the first frame it writes is heard, as the
    // sound server reports it (miniaudio reports none); 0 where nothing says.
    double latencyMs();

    static void dataCallback(ma_device* device, void* output, const void* input, unsigned frameCount);

private:
    void close();

    AudioPlayerConfig m_config;
    std::unique_ptr<ma_context> m_context;
    std::unique_ptr<ma_device> m_device;
    std::unique_ptr<SoundOutputLatency> m_latency;
    double m_pumpLatencyMs = 0;
    bool m_deviceOpen = false;
    bool m_contextOpen = false;
};
