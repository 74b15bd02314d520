#pragma once

#include "compose/AudioProcessor2.h"
#include "compose/ComposerConfig.h"
#include "compose/EncodeSegment.h"
#include "compose/EncodeWorker.h"
#include "compose/FrameComposeParams.h"
#include "compose/GPULayerInfo.h"
#include "compose/LayerComposeInfo.h"
#include "compose/MouseTrackRenderer.h"
#include "compose/ScreenZoomAnimator.h"
#include "compose/VideoDecoderManager.h"
#include "compose/VideoEncoderManager.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class GPUCompositor;
class GPUFrame;
class ParallelCompositor;
class LayerFrameProvider;
class SubtitleLayoutManager;
class SubtitleListModel;
struct AVFormatContext;

// Turns a project into pictures: single frames for the preview, or a whole export into one
// MP4 file (H.264 and AAC). An export decodes and records its frames on the caller's thread,
// draws them on several compositors side by side and encodes them on a worker thread, so the
// stages overlap. Each frame is drawn by the compositor: background, the recorded layers
// placed by their snapshots (camera styles, canvas padding, crop), then the cursor and the
// subtitle. Frame k of a kept slice shows source time start + k·1000/fps·speed, from k = 0,
// and the slice's sound starts with its first frame.
class VideoComposer : public QObject
{
    Q_OBJECT

public:
    explicit VideoComposer(QObject* parent = nullptr);
    ~VideoComposer() override;

    // Preview set-up and services.
    bool init(const ComposerConfig& config);
    // lanes > 0 makes a ParallelCompositor of that many compositors (the export's).
    bool initGPUPipeline(int lanes = 0);
    bool updateCanvasSize();
    bool updateBackground();
    bool updateCursor();
    bool initSubtitleRenderer();
    bool reloadSubtitleConfig();
    // The cue model drawn from (not owned; null stops the captions).
    void setSubtitleListModel(SubtitleListModel* model) { m_activeCues = model; }
    // The cursor renderer's first-frame time offset (the preview's earliest layer frame).
    void setMinFirstFramePtsMs(qint64 ms) { m_cursor.videoStartMs = ms; }
    QSize compositionSize() const { return m_compositionSize; }
    // The size a weak machine composes the preview at: at most 1920 x 1080, even sides.
    static QSize reducedPreviewSize(QSize output);
    // Cursor smoothing of a cursor animation style.
    static int smoothingMs(int cursorAnimationStyle);
    // The zoom animator's follow speed of a screen animation style.
    static float followSpeed(int screenAnimationStyle);
    GPUFrame* composeOneFrame(qint64 sourceMs, qint64 timelineMs,
                              const std::vector<std::shared_ptr<LayerComposeInfo>>& layers, bool motionBlur,
                              bool layersOnly);
    GPUFrame* cropOneFrame(GPUFrame* frame, const LayerSnapshot& snapshot);
    bool downloadFrameToQImage(GPUFrame* frame, QImage& image);
    bool isPreviewResolutionReduced() const;
    // The compositor lost its device and must be made again (false without one).
    bool isCompositorDeviceLost() const;
    QRectF getCameraLayerOutputSquareRect(const LayerSnapshot& snapshot, qint64 timeMs) const;

    // Export.
    bool loadMetadata(const QString& path);
    const ComposerConfig& config() const { return m_config; }
    void setConfig(const ComposerConfig& config) { m_config = config; }
    void setOutputPath(const QString& path) { m_config.outputPath = path; }
    bool startCompose();
    void cancelCompose() { m_cancelRequested = true; }
    bool isComposing() const { return m_composing; }
    double progress() const { return m_progress; }
    QString lastError() const { return m_lastError; }
    // The last run ended with one of the three end signals (a run refused at its start has
    // none).
    bool endSignalled() const { return m_endSignalled; }
    // The output path the last run resolved.
    QString outputPath() const { return m_config.outputPath; }

    // The kept slices as output frames, numbered from 0; empty without slices.
    static std::vector<EncodeSegment> buildSegments(const RecordMetadata& project, int fps);
    // Resolves an output path: a folder (existing, or a new path without a suffix) gets
    // "<name>.mp4"; an existing file without a suffix gets ".mp4".
    static QString resolveOutputPath(const QString& path, const QString& assetsDir, const QString& projectName);

signals:
    void progressUpdated(double progress, qlonglong currentFrame, qlonglong totalFrames);
    void composingFinished(QString outputPath);
    void composingError(QString error);
    void composingCancelled();

private:
    struct ComposeResult
    {
        GPUFrame* frame = nullptr;
        qint64 fetchUs = 0;
        qint64 composeUs = 0;
    };

    void setError(const QString& text);
    void cleanup();
    // Draws one frame; endFrame false leaves it open for the parallel compositor's submit.
    ComposeResult composeFrameCore(const FrameComposeParams& params, LayerFrameProvider& provider,
                                   bool endFrame = true);
    // Compositors drawing export frames side by side: a fifth of the processors, 1 to 4.
    static int exportLanes();
    GPULayerInfo buildGPULayerInfo(const LayerSnapshot& snapshot, GPUFrame* frame, qint64 mouseTimeMs,
                                   qint64 timelineMs, const FrameComposeParams& params);
    // Zoom of a screen layer at this frame, from its animator; remembered per screen.
    void applyZoom(GPULayerInfo& info, int screenIndex, qint64 mouseTimeMs, qint64 timelineMs, bool motionBlur);
    void setUpCursor(RecordMetadata* project, QSize canvas);
    // A fresh layout manager on this canvas with the configuration's caption style and place.
    void createSubtitleLayout(QSize canvas);
    void installSubtitleMeasure();
    void renderSubtitleGPU(qint64 sourceMs);
    // Makes the export's own cue model from the project's SRT file.
    void loadExportSubtitles();
    FrameComposeParams exportParams(qint64 sourceMs, qint64 timelineMs) const;
    bool openBackground(int width, int height);
    bool createOutputFile();
    bool closeOutputFile(bool writeTrailer);
    bool composeSegment(const EncodeSegment& segment, LayerFrameProvider& provider);
    bool composeOneVideoFrame(qint64 frameIndex, qint64 sourceMs, qint64 timelineMs, LayerFrameProvider& provider);
    // Queues sound work on the encode worker; false (with the error) once the worker failed.
    bool postSound(std::function<void(AudioProcessor2&)> step);
    bool postToWorker(EncodeWorker::Task task);
    // Ends a failed run: one error signal, and the partial file is deleted.
    bool failRun(const QString& path);

    ComposerConfig m_config;
    QString m_lastError;
    QSize m_compositionSize;
    std::unique_ptr<GPUCompositor> m_compositor;
    ParallelCompositor* m_parallel = nullptr; // m_compositor during an export
    VideoDecoderManager m_decoders;
    VideoEncoderManager m_encoder;
    AudioProcessor2 m_sound;
    // Encodes the pictures and the sound in order while the next frames are composed; it
    // alone touches the encoders and the file between the header and the drain.
    EncodeWorker m_worker{8};
    AVFormatContext* m_output = nullptr;
    bool m_outputOpened = false;
    MouseTrackRenderer m_cursor;
    std::map<int, std::unique_ptr<ScreenZoomAnimator>> m_animators;
    QMap<int, float> m_zoomFactors;
    QMap<int, QPointF> m_zoomCenters;
    SubtitleListModel* m_activeCues = nullptr;
    std::unique_ptr<SubtitleListModel> m_ownedCues;
    std::unique_ptr<SubtitleLayoutManager> m_subtitleLayout;
    bool m_subtitleRendererReady = false;

    std::atomic<bool> m_composing{false};
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_endSignalled{false};
    std::atomic<double> m_progress{0};
    qint64 m_totalFrames = 0;
    qint64 m_currentFrame = 0;
    QElapsedTimer m_timer;
    qint64 m_fetchUs = 0;
    qint64 m_composeUs = 0;
    qint64 m_encodeUs = 0;
    qint64 m_timedFrames = 0;
};
