#pragma once

#include "editing/AudioPlayerConfig.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class SoundOutputLatency;
class SoundOutputWatch;
class SoundServerLoss;
struct ma_context;
struct ma_device;

// The preview's sound output on miniaudio. Its data callback is the preview clock. When the
// sound server goes away, the clock runs on silently and the device is opened again once a
// server answers.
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
    // Opens the context and the device on the first of the back-ends that works; quiet: no
    // error logged.
    bool openDevice(const int* backends, int backendCount, bool quiet);
    // lost: its server has gone.
    void closeDevice(bool lost);
    // The watch's: whether the device's server has gone; the device opened again on the
    // back-end it had.
    bool serverLost();
    bool reopenDevice();

    AudioPlayerConfig m_config;
    // Guards opening and closing against the watch's thread.
    mutable std::mutex m_deviceMutex;
    std::unique_ptr<ma_context> m_context;
    std::unique_ptr<ma_device> m_device;
    std::unique_ptr<SoundOutputLatency> m_latency;
    std::unique_ptr<SoundServerLoss> m_serverLoss;
    std::unique_ptr<SoundOutputWatch> m_watch;
    int m_backend = -1;
    double m_pumpLatencyMs = 0;
    std::atomic<bool> m_deviceOpen{false};
    bool m_contextOpen = false;
};
