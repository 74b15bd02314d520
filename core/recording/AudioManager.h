#pragma once

#include "capture/AudioCapture.h"
#include "capture/AudioData.h"
#include "capture/AudioFormat.h"
#include "recording/AudioMixer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

class QAbstractItemModel;
class QElapsedTimer;
class QTimer;

// The recorder's sound captures: system sound from the output device or from chosen
// applications (several mixed into one stream on the clock their blocks are stamped by), and
// the microphone. Their blocks come out as audioCaptured and microphoneCaptured, on the GUI
// thread.
class AudioManager : public QObject
{
    Q_OBJECT

public:
    enum AudioSourceMode {
        AudioSourceMode_Device = 0,
        AudioSourceMode_App = 1,
    };
    Q_ENUM(AudioSourceMode)

    // Makes a capture of that type with that parent; null when none can be made.
    using CaptureFactory = std::function<AudioCapture*(AudioCapture::CaptureType, QObject*)>;

    // Without a factory the platform's captures (AudioCapture::create) are used.
    explicit AudioManager(QObject* parent = nullptr, CaptureFactory captureFactory = {});
    ~AudioManager() override;

    bool initAudioCapture();
    bool initMicrophoneCapture();

    void startAudioCapture();
    void stopAudioCapture();
    void startMicrophoneCapture();
    void stopMicrophoneCapture();

    bool systemAudioEnabled() const { return m_systemAudioEnabled; }
    void setSystemAudioEnabled(bool enabled);
    bool microphoneEnabled() const { return m_microphoneEnabled; }
    void setMicrophoneEnabled(bool enabled);
    AudioSourceMode audioSourceMode() const { return m_audioSourceMode; }
    void setAudioSourceMode(AudioSourceMode mode);

    // The device lists are read through their properties: "selectedDeviceId" of the output and
    // microphone lists, "selectedProcessIds" of the application list, and the microphone
    // rows' "deviceId", "deviceName" and "isDefault" roles for the log.
    void setAudioOutputDeviceListModel(QAbstractItemModel* model);
    void setAudioAppSourceListModel(QAbstractItemModel* model);
    void setMicrophoneListModel(QAbstractItemModel* model);

    AudioCapture* microphoneCapture() const { return m_microphoneCapture; }
    bool hasActiveAudioCapture() const;
    bool isSystemAudioInputFormatEstablished() const;
    AudioFormat currentAudioFormat() const;
    // Some capture lost its sound (its sound server went away) and fills the time with
    // silence until the sound comes back.
    bool soundMissing() const { return !m_missingSound.isEmpty(); }

signals:
    void systemAudioEnabledChanged();
    void microphoneEnabledChanged();
    void audioSourceModeChanged();
    void audioCaptured(AudioData audioData);
    void microphoneCaptured(AudioData audioData);
    void systemAudioInputFormatEstablished();
    void soundMissingChanged();

public slots:
    void onAudioCaptured(AudioData audioData);
    void onMicrophoneCaptured(AudioData audioData);
    void onAppAudioCaptured(int sourceIndex, AudioData audioData);
    void processMixedAudio();

private:
    // Each returns false when it refused before trying to start anything.
    bool startDeviceCapture(const QElapsedTimer& elapsed);
    bool startApplicationCapture(const QElapsedTimer& elapsed);
    void startMixedApplications(const QList<quint32>& processIds, const QElapsedTimer& elapsed);
    bool anyApplicationCapturing() const;
    void emitMixed(const AudioData& mixed);
    void deleteApplicationCaptures();
    void logMicrophoneList() const;
    // Notes and logs when the capture's sound goes and comes back; what names it in the log.
    void followSoundMissing(AudioCapture* capture, const QString& what);
    void forgetSoundMissing(const AudioCapture* capture);

    CaptureFactory m_captureFactory;
    AudioCapture* m_systemCapture = nullptr;
    QList<AudioCapture*> m_appCaptures;
    bool m_systemAudioEnabled = true;
    AudioSourceMode m_audioSourceMode = AudioSourceMode_Device;
    AudioCapture* m_microphoneCapture = nullptr;
    bool m_microphoneEnabled = true;
    AudioMixer m_mixer;
    // Blocks still queued from the captures of an earlier mix are told apart by this.
    quint64 m_mixGeneration = 0;
    QTimer* m_mixTimer = nullptr;
    QPointer<QAbstractItemModel> m_audioOutputDeviceListModel;
    QPointer<QAbstractItemModel> m_audioAppSourceListModel;
    QPointer<QAbstractItemModel> m_microphoneListModel;
    QSet<const AudioCapture*> m_missingSound;
};
