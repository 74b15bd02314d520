#pragma once

#include "capture/AudioBlockConverter.h"
#include "capture/AudioCapture.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>

class AudioAppInfo;
class AudioDeviceInfo;
class PulseAppStreamFollower;
class PulseConnection;
class PulseRecordStream;
struct pa_sample_spec;

// Microphone, system sound or one application's sound through the sound server (PulseAudio,
// or PipeWire's Pulse server). Blocks are built and emitted on the connection's event thread.
class PulseAudioCapture : public AudioCapture
{
    Q_OBJECT

public:
    PulseAudioCapture(AudioCapture::CaptureType type, QObject* parent = nullptr);
    ~PulseAudioCapture() override;

    bool start(const QString& deviceId) override;
    bool startWithProcess(uint pid) override;
    bool supportsProcessCapture() const override;
    void stop() override;
    bool isCapturing() const override;
    AudioFormat format() const override;
    bool hasEstablishedInputFormat() const override;

    static QList<AudioDeviceInfo*> getAvailableDevices(AudioCapture::CaptureType type);
    static QList<AudioAppInfo*> getAvailableAudioApps();
    // The format of a server stream; none gives 48000 Hz, 2 channels, 16 bits.
    static AudioFormat audioFormatFromSampleSpec(const pa_sample_spec* sampleSpec);

private:
    bool startMicrophoneCapture(const QString& deviceId);
    bool startSystemAudioCapture(const QString& deviceId, uint pid, bool perProcess);
    bool startProcessCapture(uint pid);
    struct SourcePlan;

    bool connectServer(const QString& threadName, QString* error);
    bool startSourceCapture(const SourcePlan& plan);
    bool failStart(const QString& message);
    void cleanup();
    // recordedAtMs: when the block's last sample was recorded, or plays, ms since the epoch.
    void processStreamData(const void* data, std::size_t bytes, const pa_sample_spec& sampleSpec,
                           bool fromMicrophone, qint64 recordedAtMs);
    void processAudioBuffers(std::span<const AudioBlockConverter::Buffer> buffers,
                             const AudioFormat& streamFormat, bool fromMicrophone, qint64 recordedAtMs);
    void handleCaptureError(const QString& message);

    std::mutex m_mutex;
    std::atomic<bool> m_capturing{false};
    std::atomic<bool> m_inputFormatEstablished{false};
    std::atomic<bool> m_processMode{false};
    std::atomic<uint> m_targetPid{0};
    // Mirrors enabledRecord for the event thread.
    std::atomic<bool> m_recordEnabled{true};
    QString m_deviceId;
    mutable std::mutex m_formatMutex;
    AudioFormat m_format;
    std::unique_ptr<PulseConnection> m_connection;
    std::unique_ptr<PulseRecordStream> m_stream;
    std::unique_ptr<PulseAppStreamFollower> m_follower;
};
