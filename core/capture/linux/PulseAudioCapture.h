#pragma once

#include "capture/AudioBlockConverter.h"
#include "capture/AudioCapture.h"

#include <pulse/sample.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>

class AudioAppInfo;
class AudioDeviceInfo;
class PulseAppStreamFollower;
class PulseConnection;
class PulseReconnector;
class PulseRecordStream;

// Microphone, system sound or one application's sound through the sound server (PulseAudio,
// or PipeWire's Pulse server). Blocks are built and emitted on the connection's event thread.
// When the server goes away the capture goes on: silence stands for the time no sound comes,
// and it connects again, off the caller's thread, as soon as a server answers.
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
    struct SourcePlan;

    bool startMicrophoneCapture(const QString& deviceId);
    bool startSystemAudioCapture(const QString& deviceId, uint pid, bool perProcess);
    // Each makes the connection and its stream or follower; the failure's text when that did
    // not work, what was made then gone. again: after the server went away.
    QString openSource(const SourcePlan& plan, bool again);
    QString openProcess(uint pid, bool again);
    bool connectServer(const QString& threadName, bool again, QString* error);
    // Ends the start, with this failure, or with what the last step left.
    bool finishStart(const QString& failure);
    // Closes the connection and what is made on it; not from its event thread.
    void dropLink();
    void cleanup();
    // endUsec: when the block's last sample was recorded, or plays, us since the epoch.
    void processStreamData(const void* data, std::size_t bytes, const pa_sample_spec& sampleSpec,
                           bool fromMicrophone, qint64 endUsec);
    void processAudioBuffers(std::span<const AudioBlockConverter::Buffer> buffers,
                             const AudioFormat& streamFormat, bool fromMicrophone, qint64 recordedAtMs);
    // The server or the source went away: from any thread but the reconnector's.
    void onSoundLost(const QString& message);
    // On the reconnector's thread.
    bool reconnect();
    // Silence from where the sound so far ends up to now.
    void fillSilence();
    QString logTag() const;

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
    // What the running capture records, for the reconnector to do again.
    std::unique_ptr<SourcePlan> m_plan;
    pa_sample_spec m_silenceSpec{};
    bool m_fromMicrophone = false;
    // Where the sound delivered so far ends, us since the epoch (0: none yet).
    std::atomic<qint64> m_soundEndUsec{0};
    std::atomic<bool> m_lossReported{false};
    std::atomic<qint64> m_lostAtUsec{0};
    // The reconnector's own: the first failed attempt of an outage is logged.
    bool m_attemptFailureLogged = false;
    std::unique_ptr<PulseReconnector> m_reconnector;
};
