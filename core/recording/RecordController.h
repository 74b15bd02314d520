#pragma once

#include "capture/AudioData.h"
#include "recording/SessionFrameGate.h"

#include <QJSValue>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class AudioManager;
class FrameData;
class HistoryListModel;
class LayerManager;
class QElapsedTimer;
class QTimer;
class RecordSession;
class SystemController;
class ZoomEventTracker;

// Runs one recording at a time: start, pause, resume, stop, restart and delete. Around the
// session that writes the files it drives the sound capture, the mouse track and click zooms,
// the desktop clean-up, the elapsed time and the disk-space guard, and on stop the thumbnail
// and the history entry.
class RecordController : public QObject
{
    Q_OBJECT

public:
    enum RecordStatus {
        RecordStatus_Idle = 0,
        RecordStatus_Recording = 1,
        RecordStatus_Paused = 2,
        RecordStatus_Stopped = 3,
    };
    Q_ENUM(RecordStatus)

    enum RecordQuality {
        RecordQuality_Best = 0,
        RecordQuality_High = 1,
        RecordQuality_Medium = 2,
        RecordQuality_Low = 3,
    };
    Q_ENUM(RecordQuality)

    enum ExportResolution {
        ExportResolution_Original = 0,
        ExportResolution_4K = 1,
        ExportResolution_2K = 2,
        ExportResolution_1080P = 3,
        ExportResolution_720P = 4,
        ExportResolution_480P = 5,
    };
    Q_ENUM(ExportResolution)

    // Bytes free on the volume holding the path; negative when that cannot be told.
    using FreeSpaceQuery = std::function<qint64(const QString& path)>;

    static constexpr int kDurationTickMs = 100;
    static constexpr int kSystemAudioFallbackMs = 500;
    static constexpr qint64 kMinFreeMB = 500;

    explicit RecordController(QObject* parent = nullptr);
    ~RecordController() override;

    // "<Movies>/Korvanta", or "~/Videos/Korvanta" without a Movies location.
    static QString defaultRecordOutputDir();

    void setLayerManager(LayerManager* layerManager);
    void setAudioManager(AudioManager* audioManager);
    void setZoomEventTracker(ZoomEventTracker* tracker);
    void setSystemController(SystemController* systemController);
    void setHistoryListModel(HistoryListModel* historyListModel);
    // Without one, the volume is asked through QStorageInfo.
    void setFreeSpaceQuery(FreeSpaceQuery query);

    RecordStatus recordStatus() const { return m_recordStatus; }
    RecordQuality recordQuality() const { return m_recordQuality; }
    void setRecordQuality(RecordQuality quality);
    int recordFps() const { return m_recordFps; }
    void setRecordFps(int fps);
    QString recordOutputDir() const { return m_recordOutputDir; }
    // A blank folder stands for the default one.
    void setRecordOutputDir(const QString& dir);
    QSize outputSize() const { return m_outputSize; }
    void setOutputSize(const QSize& size);
    bool hideTaskbarOnRecord() const { return m_hideTaskbarOnRecord; }
    void setHideTaskbarOnRecord(bool hide);
    bool hideDesktopIconsOnRecord() const { return m_hideDesktopIconsOnRecord; }
    void setHideDesktopIconsOnRecord(bool hide);
    qint64 recordDuration() const { return m_recordDuration; }
    QString lastMetadataPath() const { return m_lastMetadataPath; }
    RecordSession* session() const { return m_session; }

    // Attaches the sound the next recording takes (system sound and microphone as chosen)
    // ahead of its start, so that what a device has rendered ahead, and sound playing at the
    // start, is there from the first frame; nothing that comes before the start goes into a
    // file. The next start takes it over. False, attaching nothing, unless idle.
    bool prepareSound();
    // Detaches what prepareSound() attached when no recording took it over.
    void releasePreparedSound();
    bool startRecord(RecordQuality quality, int fps, const QJSValue& onSuccess = QJSValue(),
                     const QJSValue& onFailure = QJSValue());
    void pauseRecord();
    void resumeRecord();
    void stopRecord(const QJSValue& onSuccess = QJSValue(), const QJSValue& onFailure = QJSValue());
    void restartRecord();
    void deleteRecord();
    void cleanupCurrentRecording();
    void checkDiskSpaceAndStopIfNeeded();
    void tryInitializeSystemAudioEncoder(bool fallback);
    QString generateThumbnail(const QString& videoPath, const QRect& region, const QString& folder);

signals:
    void recordStatusChanged();
    void recordQualityChanged();
    void recordFpsChanged();
    void recordOutputDirChanged();
    void recordDurationChanged();
    void outputSizeChanged();
    void hideTaskbarOnRecordChanged();
    void hideDesktopIconsOnRecordChanged();
    void recordStoppedDueToDiskSpace(qlonglong availableMB, QString metadataPath);
    // An encoder of the running recording failed; the recording goes on without that file.
    void encoderError(QString outputPath, QString error);

public slots:
    // On the capture's thread (connect it directly): the frame goes to the running session's
    // encoder without the GUI thread. Deletes the frame.
    void onFrameReceived(QString layerId, FrameData* frame);
    void onAudioCaptured(AudioData audioData);
    void onMicrophoneCaptured(AudioData audioData);
    void onDurationTimerTimeout();

private:
    bool failStart(const char* logText, const QString& failureText, const QJSValue& onFailure);
    // Ends a start that failed after the session was made: stops what the start began (the
    // screen captures it started again too, with stopCaptures) and removes the session's files.
    void abandonStartedSession(bool stopSession, bool stopCaptures);
    void cancelPendingSystemAudio();
    void stopSoundCapture();
    void setPaused(bool pause);
    void startSystemAudio(const QElapsedTimer& sinceEntry, bool prepared);
    void startMicrophone(const QElapsedTimer& sinceEntry);
    // Removes a discarded recording's assets folder and project file.
    static void removeRecordingFiles(const QString& assetsDir, const QString& projectPath);
    // The first screen-type layer's screen index and region; index -1 without such a layer.
    struct ScreenLayer {
        QString layerId;
        int screenIndex = -1;
        QRect sourceRegion;
    };
    ScreenLayer firstScreenLayer() const;
    void resetTimes();
    void setRecordStatus(RecordStatus status);
    void restoreDesktop();
    // A recording is over and its threads are gone: what they freed goes back to the system.
    void releaseFreedMemory();
    void deleteSession();

    RecordSession* m_session = nullptr;
    SessionFrameGate m_frameGate; // the captures' way into m_session
    RecordStatus m_recordStatus = RecordStatus_Idle;
    RecordQuality m_recordQuality = RecordQuality_High;
    int m_recordFps = 60;
    QString m_recordOutputDir;
    QString m_lastMetadataPath;
    QSize m_outputSize {1920, 1080};
    QTimer* m_durationTimer = nullptr;
    qint64 m_recordDuration = 0;
    qint64 m_recordStartMs = 0;
    qint64 m_pausedTotalMs = 0;
    qint64 m_pauseStartMs = 0;
    QPointer<LayerManager> m_layerManager;
    QPointer<AudioManager> m_audioManager;
    QPointer<ZoomEventTracker> m_zoomEventTracker;
    QPointer<SystemController> m_systemController;
    QPointer<HistoryListModel> m_historyListModel;
    bool m_hideTaskbarOnRecord = false;
    bool m_hideDesktopIconsOnRecord = false;
    QMetaObject::Connection m_pendingSystemAudioConnection;
    qint64 m_systemAudioInitGeneration = 0;
    bool m_systemAudioInitPending = false;
    bool m_systemAudioEncoderReady = false;
    bool m_soundPrepared = false;
    FreeSpaceQuery m_freeSpaceQuery;
};
