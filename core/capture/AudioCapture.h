#pragma once

#include "capture/AudioData.h"
#include "capture/AudioFormat.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>

class AudioDeviceInfo;
class AudioAppInfo;

// Microphone, system-sound or per-application sound capture. Implementations emit from
// their own thread; connect queued.
class AudioCapture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabledRecord READ enabledRecord WRITE setEnabledRecord NOTIFY enabledRecordChanged)

public:
    enum CaptureType {
        SystemAudio = 0,
        Microphone = 1,
    };
    Q_ENUM(CaptureType)

    AudioCapture(QObject* parent, bool enabledRecord);

    // The platform's audio capture of that type; the caller owns it through its parent.
    static AudioCapture* create(CaptureType type, QObject* parent);
    // New parentless records that the caller takes over.
    static QList<AudioDeviceInfo*> availableDevices(CaptureType type);
    static QList<AudioAppInfo*> availableAudioApps();

    bool enabledRecord() const { return m_enabledRecord; }
    void setEnabledRecord(bool enabledRecord);
    CaptureType captureType() const { return m_captureType; }

    virtual bool start(const QString& deviceId) = 0;
    virtual bool startWithProcess(uint pid);
    virtual bool supportsProcessCapture() const;
    virtual void stop() = 0;
    virtual bool isCapturing() const = 0;
    virtual AudioFormat format() const = 0;
    virtual bool hasEstablishedInputFormat() const;
    // While capturing: its source is gone (its sound server went away), and the capture fills
    // the time with silence until the sound comes back.
    bool isSoundMissing() const { return m_soundMissing; }

signals:
    void audioCaptured(AudioData audioData);
    void captureError(QString error);
    void captureStarted();
    void captureStopped();
    void enabledRecordChanged();
    void inputFormatEstablished();
    void captureSuspectedBlocked(QString hint);
    // From the capture's own threads.
    void soundMissingChanged(bool missing);

protected:
    // From any thread.
    void setSoundMissing(bool missing);

    CaptureType m_captureType = SystemAudio;

private:
    bool m_enabledRecord;
    std::atomic<bool> m_soundMissing{false};
};
