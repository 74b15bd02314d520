/*
 * Opens a miniaudio playback device and lets it pull sound through the configured callback. init
 * builds the context and then the device, start sets it running, and from then on miniaudio calls
 * dataCallback on its own thread. With the Pumped back-end neither exists, and pump drives the
 * same callback from the caller's thread.
 */
#include "editing/AudioPlayer.h"

#include "editing/MiniaudioFormat.h"
#include "editing/SoundOutputLatency.h"

#include <QDebug>

#include <cstring>

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer()
{
    close();
}

void AudioPlayer::close()
{
    // The device goes before the context it was created in. The flags, not the pointers, decide,
    // because a pointer can hold a struct whose initialisation failed.
    if (m_deviceOpen)
        ma_device_uninit(m_device.get());
    m_deviceOpen = false;
    m_latency.reset();
    if (m_contextOpen)
        ma_context_uninit(m_context.get());
    m_contextOpen = false;
}

bool AudioPlayer::init(const AudioPlayerConfig& config)
{
    // Lets init be called again: an earlier device is shut down before m_config, which its
    // callback reads, is replaced.
    close();
    m_config = config;
    if (config.backend == AudioPlayerConfig::Backend::Pumped)
        return true;

    // Users hear the sound server (PulseAudio, or PipeWire through it) or ALSA; never the
    // null device by accident.
    static const ma_backend systemBackends[] = {ma_backend_pulseaudio, ma_backend_alsa};
    static const ma_backend nullBackends[] = {ma_backend_null};
    const bool useNull = config.backend == AudioPlayerConfig::Backend::Null;
    m_context = std::make_unique<ma_context>();
    ma_context_config contextConfig = ma_context_config_init();
    contextConfig.pulse.pApplicationName = "Korvanta";
    // miniaudio tries the listed back-ends in order, so ALSA is reached only when PulseAudio
    // fails.
    if (ma_context_init(useNull ? nullBackends : systemBackends, useNull ? 1 : 2, &contextConfig, m_context.get())
        != MA_SUCCESS) {
        qCritical() << "ma_device_init fail";
        return false;
    }
    m_contextOpen = true;

    ma_device_config deviceConfig = ma_device_config_init(ma_device_type_playback);
    deviceConfig.playback.format = Utils::toMaFormat(AVSampleFormat(config.sampleFormat));
    // miniaudio would open an unknown format as the device's own, which is not what the
    // callback writes.
    if (deviceConfig.playback.format == ma_format_unknown) {
        qCritical() << "ma_device_init fail";
        close();
        return false;
    }
    deviceConfig.playback.channels = ma_uint32(config.channels);
    deviceConfig.sampleRate = ma_uint32(config.sampleRate);
    // The callback writes straight into what the back-end sends on, so the latency reported
    // for the back-end's next frame is the latency of the callback's first one.
    deviceConfig.noFixedSizedCallback = MA_TRUE;
    deviceConfig.dataCallback = &AudioPlayer::dataCallback;
    deviceConfig.pUserData = this;
    m_device = std::make_unique<ma_device>();
    if (ma_device_init(m_context.get(), &deviceConfig, m_device.get()) != MA_SUCCESS) {
        qCritical() << "ma_device_init fail";
        close();
        return false;
    }
    m_deviceOpen = true;
    // Chosen by the back-end that really opened, which may be the second in the list.
    m_latency = SoundOutputLatency::forBackend(m_context->backend);
    qInfo().noquote() << "[Audio] 输出设备:" << backendName() << m_device->playback.name;
    return true;
}

bool AudioPlayer::start()
{
    if (m_config.backend == AudioPlayerConfig::Backend::Pumped)
        return true;
    if (!m_deviceOpen || ma_device_start(m_device.get()) != MA_SUCCESS) {
        qCritical() << "ma_device_start fail";
        // After a failed start nothing stays open, so backendName is empty and latencyMs gives 0.
        close();
        return false;
    }
    return true;
}

QString AudioPlayer::backendName() const
{
    if (!m_contextOpen)
        return QString();
    return QString::fromUtf8(ma_get_backend_name(m_context->backend));
}

double AudioPlayer::latencyMs()
{
    if (m_config.backend == AudioPlayerConfig::Backend::Pumped)
        return m_pumpLatencyMs;
    return m_deviceOpen && m_latency ? m_latency->pendingMs(*m_device) : 0;
}

void AudioPlayer::pump(void* output, unsigned frameCount, double latencyMs)
{
    if (m_config.backend != AudioPlayerConfig::Backend::Pumped)
        return;
    // Stored before the callback runs, because the callback may ask latencyMs for it.
    m_pumpLatencyMs = latencyMs;
    // Silences the whole request: 480 frames of 16-bit stereo are 480 * 2 * 2 = 1920 bytes.
    std::memset(output, 0,
                size_t(frameCount) * size_t(m_config.channels)
                    * size_t(av_get_bytes_per_sample(AVSampleFormat(m_config.sampleFormat))));
    if (m_config.callback)
        m_config.callback(output, frameCount);
}

void AudioPlayer::dataCallback(ma_device* device, void* output, const void* input, unsigned frameCount)
{
    Q_UNUSED(input);
    auto* player = static_cast<AudioPlayer*>(device->pUserData);
    // No clearing is needed here, since miniaudio silences the playback buffer beforehand unless
    // told not to.
    if (player && player->m_config.callback)
        player->m_config.callback(output, frameCount);
}
