#pragma once

#include "editing/AudioPlayerConfig.h"

#include <QString>

#include <memory>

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
    // Pumped back-end only: one device request on the caller's thread.
    void pump(void* output, unsigned frameCount);

    static void dataCallback(ma_device* device, void* output, const void* input, unsigned frameCount);

private:
    void close();

    AudioPlayerConfig m_config;
    std::unique_ptr<ma_context> m_context;
    std::unique_ptr<ma_device> m_device;
    bool m_deviceOpen = false;
    bool m_contextOpen = false;
};
