#pragma once

#include "editing/LayerDecoderEntry.h"
#include "editing/PreviewConfig.h"

#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QRectF>
#include <QSize>

#include <atomic>
#include <memory>

class AudioDecoder;
class VideoDecoder;
class AudioPlayer;
class GPUFrame;
class PeekVideoDecoder;
class PreviewFrameRenderer;
class PreviewPlayback;
class PreviewSound;
class SubtitleListModel;
class VideoComposer;
struct PreviewEdit;

// The editor's playback engine: plays the edit with sound, clocked by the sound device,
// shows single frames while the user scrubs, redraws after edits, and serves still images
// and the crop dialog's frames. Public calls come from the GUI thread; the frame signals
// come from the render and peek threads, the time signals from the sound device's thread.
class Preview : public QObject
{
    Q_OBJECT

public:
    using Frame = std::shared_ptr<GPUFrame>;

    explicit Preview(QObject* parent = nullptr);
    ~Preview() override;

    bool init(const PreviewConfig& config);
    void uninit();
    bool isInited() const { return m_inited; }

    void firstPeek();
    void peekFrameByMs(long long ms);
    void seekToFrameByMs(long long ms);
    void togglePause();
    bool isPause() const;
    void speedChangeSeekSync();
    long long convertDecodeMsToRealMs(long long ms) const;
    long long convertRealMsToDecodeMs(long long ms) const;
    void selectCropFrame(long long ms);
    // Takes the edit as it stands now, then redraws the current frame while paused.
    void refreshCurrentFrame();
    void updateBackground();
    void updateCursor();
    // The subtitle settings and box changed: the composer reads them anew.
    void updateSubtitle();
    // The cue model whose text the composer draws (not owned; null draws none).
    void setSubtitleListModel(SubtitleListModel* model);
    void updateCanvasSize();
    QSize currentOutputSize() const;
    bool isPreviewResolutionReduced() const;
    QImage getCurrentFrameAsQImage(bool includeCamera);
    QImage getCurrentFrameCameraOnlyAsQImage();
    QRectF getCameraLayerOutputSquareRectNorm();

    // A new copy of the edit for the preview's threads (the composer's included); the slice
    // list's own changes call it, and so does every operation that follows an edit.
    void publishEdit();
    // The sound device's request (its own thread).
    void onRequeseAudioData(void* buffer, unsigned frameCount);
    // The sound output, for tests that pump its requests.
    AudioPlayer* audioPlayer() const { return m_player.get(); }

public slots:
    // Makes the engine again after the compositor lost its device, where playback stood.
    void recoverFromDeviceLoss();

signals:
    void previewFrameReady(Preview::Frame frameData);
    void cropFrameReady(Preview::Frame frameData);
    void realTimeChanged(qlonglong time);
    void reachEndPause();

private:
    bool initDecoders();
    bool openVideoDecoder(VideoDecoder& decoder, const QString& path, const char* kind);
    bool initAudioPlayer();
    void followSliceList();
    std::shared_ptr<const PreviewEdit> edit() const;
    QSharedPointer<RecordMetadata> copyForComposer(const QJsonObject& project) const;

    PreviewConfig m_config;
    bool m_inited = false;
    // A recovery from a lost device is queued and has not yet begun.
    std::atomic<bool> m_deviceLossPending{false};
    std::shared_ptr<VideoComposer> m_composer;
    QList<LayerDecoderEntry> m_playbackEntries;
    QList<LayerDecoderEntry> m_peekEntries;
    std::shared_ptr<PeekVideoDecoder> m_cropDecoder;
    LayerSnapshot m_cropLayer;
    std::shared_ptr<AudioDecoder> m_systemAudioDecoder;
    std::shared_ptr<AudioDecoder> m_microphoneDecoder;
    std::shared_ptr<PreviewSound> m_sound;
    std::unique_ptr<PreviewPlayback> m_playback;
    std::unique_ptr<PreviewFrameRenderer> m_renderer;
    std::unique_ptr<AudioPlayer> m_player;
    // The player whose device sends the requests, set before it starts.
    AudioPlayer* m_requestPlayer = nullptr;
    QList<QMetaObject::Connection> m_sliceConnections;
    // The project as last handed to the preview's threads, and the composer's copy of it.
    QJsonObject m_publishedProject;
    QSharedPointer<RecordMetadata> m_composerProject;
};

Q_DECLARE_METATYPE(Preview::Frame)
