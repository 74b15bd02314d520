#pragma once

#include "capture/AudioData.h"
#include "capture/AudioFormat.h"
#include "recording/LayerEncoderEntry.h"
#include "recording/RecordingClock.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class AudioEncoder;
class FrameData;
class LayerInfo;
class LayerListModel;
class RecordMetadata;

// One recording turned into files: its project file "<session id>.korvanta" in the root
// folder, and beside it the assets folder "assets/<session id>" with one H.264 file per
// screen or camera layer and the AAC files of system sound and microphone. It keeps the
// recording clock, by which every frame and sound block is stamped. Lives on the GUI thread;
// frames come from the captures' threads.
class RecordSession : public QObject
{
    Q_OBJECT

public:
    enum RecordQuality {
        RecordQuality_Best = 0,
        RecordQuality_High = 1,
        RecordQuality_Medium = 2,
        RecordQuality_Low = 3,
    };
    Q_ENUM(RecordQuality)

    // The device handle of a layer for its encoder, or null; only handed on.
    using LayerDeviceCallback = std::function<void*(const QString& layerId)>;

    explicit RecordSession(QObject* parent = nullptr);
    // Stops a running recording first. A session that never started removes the folders it
    // made, so a failed start leaves nothing behind.
    ~RecordSession() override;

    // Makes the root folder when missing, the session id and the assets folder.
    bool initialize(const QString& rootDir, const QSize& canvasSize, int frameRate);
    void setLayerListModel(LayerListModel* model);
    void setGetLayerDeviceCallback(LayerDeviceCallback callback);
    void setRecordQuality(RecordQuality quality);
    // The encoders' quality figure: 10, 18, 23, 28 for Best … Low, 18 for anything else.
    static int qpForQuality(int quality);
    void setSystemAudioEnabled(bool enabled);
    void setMicrophoneEnabled(bool enabled);
    // True, making nothing, when that sound is not enabled. Made while recording, the encoder
    // starts at once on the session's clock.
    bool initializeAudioEncoder(const AudioFormat& format);
    bool initializeMicrophoneEncoder(const AudioFormat& format);

    // False when a layer whose size is known cannot get an encoder, or when there is no
    // screen or camera layer; the encoders it made are gone again.
    bool start();
    void pause();
    void resume();
    // Finishes the media files and saves the project file. False when nothing was recording
    // or the project file could not be saved (the media files stay).
    bool stop();

    // Any thread. Does not take the frame; the caller deletes it after the call. What the GUI
    // shows of it (a layer's new size, the encoder made for its first frame) follows there.
    void submitLayerFrame(const QString& layerId, FrameData* frame);
    void submitAudioData(const AudioData& audioData);
    void submitMicrophoneData(const AudioData& audioData);

    // The recording clock in ms: 0 unless recording, pauses left out.
    qint64 recordingDuration() const { return currentTimestamp(); }
    qint64 currentTimestamp() const;
    // The steady-clock time at which the recording clock read 0, pauses left out: the frames'
    // slots lie a whole number of frame intervals after it.
    std::chrono::steady_clock::time_point clockOrigin() const;

    void setMouseTrackPath(int screenIndex, const QString& path);
    QString sessionId() const { return m_sessionId; }
    QString assetsDir() const { return m_assetsDir; }
    RecordMetadata* metadata() const { return m_metadata; }

signals:
    // An encoder of this recording failed while recording: reported once per output file
    // (a layer's video file, "system_audio.m4a" or "microphone.m4a") and recording.
    void encoderError(const QString& outputPath, const QString& error);

private:
    struct AudioTrackTexts;
    struct AudioTrack
    {
        const AudioTrackTexts* texts;
        bool enabled = false;
        std::unique_ptr<AudioEncoder> encoder;
        QString outputPath;
    };
    static const AudioTrackTexts kSystemAudioTexts;
    static const AudioTrackTexts kMicrophoneTexts;

    static QString generateSessionId();
    void recordInitialLayers();
    bool initializeLayerEncoders();
    // The size a layer's encoder gets at the start; invalid when only its first frame tells.
    QSize startSizeOf(const LayerInfo& layer) const;
    bool addLayerEncoder(const QString& layerId, int width, int height, const QString& layerName, void* device);
    // An initialised encoder in its entry, made on any thread; null on failure.
    std::unique_ptr<LayerEncoderEntry> makeLayerEncoder(const QString& layerId, const QSize& size,
                                                        const QString& layerName, void* device);
    // What the encoders made later need of the layers that have none yet, taken from the list
    // at the start.
    void noteLateLayers();
    // A capture stamp (ms since the epoch) on the recording clock.
    qint64 recordingTimeOf(qint64 capturedAtMs) const;
    // The frame's way to its encoder, with the frame lock held.
    void takeFrame(const QString& layerId, FrameData& frame, std::unique_lock<std::mutex>& lock);
    // Called with the frame lock held, which it lets go while the encoder opens.
    LayerEncoderEntry* createLateEncoder(const QString& layerId, const QSize& frameSize,
                                         std::unique_lock<std::mutex>& lock);
    void noteFrameSize(LayerEncoderEntry& entry, const QSize& frameSize);
    void announceVideoSize(const QString& layerId, const QSize& size);
    // Work for the session's thread, with the frame lock held: it runs once the frame has gone
    // in and the lock is let go, at once on that thread, else queued there.
    void tellSessionThread(std::function<void()> work);
    QString layerVideoPath(const QString& layerId) const;
    LayerEncoderEntry* entryOf(const QString& layerId) const;
    LayerInfo* layerOf(const QString& layerId) const;
    void* layerDevice(const QString& layerId) const;

    bool initializeTrackEncoder(AudioTrack& track, const AudioFormat& format);
    void submitTrackData(AudioTrack& track, const AudioData& audioData);
    // Cut a block stamped by its last frame (ms since the epoch) to what was made up to, or
    // from, that time; false when nothing of it is left. Planar blocks are kept whole.
    static bool keepFramesUntil(AudioData& block, qint64 untilMs);
    static bool keepFramesFrom(AudioData& block, qint64 fromMs);

    void forEachEncoder(void (VideoEncoder::*video)(), void (AudioEncoder::*sound)());
    void onEncodingError(const QString& outputPath, const QString& error);
    void onEncodingFinished();
    int encoderCount() const;
    void removeMadeFolders();

    QString m_sessionId;
    QString m_assetsDir;
    QSize m_canvasSize {-1, -1};
    int m_frameRate = 30;
    int m_bitRate = 30000000;
    int m_qp = 18;
    // Guards what frames touch: the recording and paused flags, the clock, the layer encoders
    // and the layers known from the start. Capture threads touch them only under it, the
    // encoders only while recording (they add late ones); this thread changes them under it
    // and reads them without it, the encoders only while not recording.
    mutable std::mutex m_frameMutex;
    bool m_isRecording = false;
    bool m_isPaused = false;
    bool m_initialized = false;
    bool m_hasStarted = false; // a start succeeded once: the files are a recording now
    QDateTime m_startTime;
    RecordingClock m_clock;
    std::chrono::steady_clock::time_point m_recordStartSteady;
    qint64 m_runningSinceMs = 0; // wall clock of the start or the last resume
    qint64 m_pausedAtMs = 0; // wall clock of the pause (or the stop's)
    std::map<QString, std::unique_ptr<LayerEncoderEntry>> m_layerEncoders;
    struct LateLayer
    {
        QString name;
        void* device = nullptr;
    };
    std::map<QString, LateLayer> m_lateLayers;
    std::set<QString> m_lateEncodersInMaking;
    std::vector<std::function<void()>> m_news; // for tellSessionThread
    RecordMetadata* m_metadata = nullptr;
    QPointer<LayerListModel> m_layerListModel;
    LayerDeviceCallback m_getLayerDevice;
    int m_finishedEncoders = 0;
    AudioTrack m_systemAudio;
    AudioTrack m_microphone;
    QSet<QString> m_reportedErrors; // output files whose failure was reported
    // What initialize made: the session's own assets folder, and the folders above it that
    // did not exist (outermost first).
    QString m_madeAssetsDir;
    QStringList m_madeParents;
};
