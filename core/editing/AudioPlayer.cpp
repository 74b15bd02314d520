#include "editing/AudioPlayer.h"

#include "editing/MiniaudioFormat.h"
#include "editing/SoundOutputLatency.h"
#include "editing/SoundOutputWatch.h"
#include "editing/SoundServerLoss.h"

#include <QDebug>

#include <cstring>
#include <vector>

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer()
{
    close();
}

void AudioPlayer::close()
{
    // The watch's thread first: it opens and closes the device too.
    if (m_watch)
        m_watch->stop();
    m_watch.reset();
    closeDevice(serverLost());
}

void AudioPlayer::closeDevice(bool lost)
{
    std::lock_guard lock(m_deviceMutex);
    // miniaudio's uninit waits for the device's thread, which only a stop wakes once its
    // server has gone; with the server there, a stop would wait for its answer.
    if (lost && m_deviceOpen && ma_device_is_started(m_device.get()))
        ma_device_stop(m_device.get());
    if (m_deviceOpen)
        ma_device_uninit(m_device.get());
    m_deviceOpen = false;
    m_latency.reset();
    m_serverLoss.reset();
    if (m_contextOpen)
        ma_context_uninit(m_context.get());
    m_contextOpen = false;
}

bool AudioPlayer::init(const AudioPlayerConfig& config)
{
    close();
    m_config = config;
    if (config.backend == AudioPlayerConfig::Backend::Pumped)
        return true;

    // Users hear the sound server (PulseAudio, or PipeWire through it) or ALSA; never the
    // null device by accident.
    static const int systemBackends[] = {ma_backend_pulseaudio, ma_backend_alsa};
    static const int nullBackends[] = {ma_backend_null};
    const bool useNull = config.backend == AudioPlayerConfig::Backend::Null;
    if (!openDevice(useNull ? nullBackends : systemBackends, useNull ? 1 : 2, false))
        return false;
    qInfo().noquote() << "[Audio] 输出设备:" << backendName() << m_device->playback.name;
    if (m_serverLoss) {
        SoundOutputWatch::Hooks hooks;
        hooks.lost = [this] { return serverLost(); };
        hooks.close = [this] { closeDevice(true); };
        hooks.reopen = [this] { return reopenDevice(); };
        hooks.request = [this](void* output, unsigned frames) {
            if (m_config.callback)
                m_config.callback(output, frames);
        };
        m_watch = std::make_unique<SoundOutputWatch>(
            config.sampleRate, config.channels * av_get_bytes_per_sample(AVSampleFormat(config.sampleFormat)), hooks);
    }
    return true;
}

bool AudioPlayer::openDevice(const int* backends, int backendCount, bool quiet)
{
    std::unique_lock lock(m_deviceMutex);
    const auto fail = [&](bool opened) {
        if (!quiet)
            qCritical() << "ma_device_init fail";
        lock.unlock();
        if (opened)
            closeDevice(false);
        return false;
    };
    std::vector<ma_backend> list;
    for (int i = 0; i < backendCount; ++i)
        list.push_back(ma_backend(backends[i]));
    m_context = std::make_unique<ma_context>();
    ma_context_config contextConfig = ma_context_config_init();
    contextConfig.pulse.pApplicationName = "Korvanta";
    if (ma_context_init(list.data(), ma_uint32(list.size()), &contextConfig, m_context.get()) != MA_SUCCESS)
        return fail(false);
    m_contextOpen = true;
    m_backend = int(m_context->backend);

    ma_device_config deviceConfig = ma_device_config_init(ma_device_type_playback);
    deviceConfig.playback.format = Utils::toMaFormat(AVSampleFormat(m_config.sampleFormat));
    // miniaudio would open an unknown format as the device's own, which is not what the
    // callback writes.
    if (deviceConfig.playback.format == ma_format_unknown)
        return fail(true);
    deviceConfig.playback.channels = ma_uint32(m_config.channels);
    deviceConfig.sampleRate = ma_uint32(m_config.sampleRate);
    // The callback writes straight into what the back-end sends on, so the latency reported
    // for the back-end's next frame is the latency of the callback's first one.
    deviceConfig.noFixedSizedCallback = MA_TRUE;
    deviceConfig.dataCallback = &AudioPlayer::dataCallback;
    deviceConfig.pUserData = this;
    m_device = std::make_unique<ma_device>();
    if (ma_device_init(m_context.get(), &deviceConfig, m_device.get()) != MA_SUCCESS)
        return fail(true);
    m_latency = SoundOutputLatency::forBackend(m_context->backend);
    m_serverLoss = SoundServerLoss::forBackend(m_context->backend);
    m_deviceOpen = true;
    return true;
}

bool AudioPlayer::serverLost()
{
    std::lock_guard lock(m_deviceMutex);
    return m_contextOpen && m_serverLoss && m_serverLoss->hasEnded(*m_context);
}

bool AudioPlayer::reopenDevice()
{
    closeDevice(true);
    // The back-end it had: another one (ALSA's device beside a sound server) would stay
    // apart from the server once it is back.
    const int backend = m_backend;
    if (!openDevice(&backend, 1, true))
        return false;
    {
        std::lock_guard lock(m_deviceMutex);
        if (ma_device_start(m_device.get()) == MA_SUCCESS)
            return true;
    }
    closeDevice(false);
    return false;
}

bool AudioPlayer::start()
{
    if (m_config.backend == AudioPlayerConfig::Backend::Pumped)
        return true;
    if (!m_deviceOpen || ma_device_start(m_device.get()) != MA_SUCCESS) {
        qCritical() << "ma_device_start fail";
        close();
        return false;
    }
    if (m_watch)
        m_watch->start();
    return true;
}

QString AudioPlayer::backendName() const
{
    std::lock_guard lock(m_deviceMutex);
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
