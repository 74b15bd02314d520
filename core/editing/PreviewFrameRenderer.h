#pragma once

#include "compose/DecodeFrame.h"
#include "editing/LayerDecoderEntry.h"
#include "editing/PreviewEdit.h"
#include "editing/PreviewFrameConverter.h"
#include "editing/PreviewFramePacer.h"

#include <QImage>
#include <QRectF>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class GPUFrame;
class VideoComposer;
struct LayerComposeInfo;

// Draws the preview's pictures through the frame composer: playback frames a little ahead of
// the clock (render thread), handed over when the clock reaches them (the pacer's thread);
// single frames while the user scrubs (peek thread); redraws and still images of the current
// frame, and the crop dialog's frame. Every use of the composer happens under one mutex.
// Each frame handed out holds its own reference to its picture.
class PreviewFrameRenderer
{
public:
    using Frame = std::shared_ptr<GPUFrame>;
    using FrameSink = std::function<void(Frame)>;
    using EditSource = std::function<std::shared_ptr<const PreviewEdit>()>;
    // The render thread found the composer's compositor lost: nothing can be drawn until the
    // engine makes it again.
    using DeviceLossHandler = std::function<void()>;

    static constexpr int kPeekThrottleMs = 30;
    static constexpr qint64 kPeekReuseMs = 100;
    // Playback draws a frame again for the same pictures only this much timeline later (the
    // cursor and zoom move with it).
    static constexpr qint64 kMinRedrawMs = 16;

    PreviewFrameRenderer(std::shared_ptr<VideoComposer> composer, QList<LayerDecoderEntry> playbackEntries,
                         QList<LayerDecoderEntry> peekEntries, EditSource edit, FrameSink sink,
                         DeviceLossHandler deviceLost = {});
    ~PreviewFrameRenderer();

    void start();
    void stop();

    // Playback draws at most this many frames ahead of the one on show.
    static constexpr size_t kFramesAhead = 2;

    // The sound device's thread: the clock stands at this time now.
    void requestRender(qint64 sourceMs, qint64 timelineMs);
    // The clock was placed anew (seek, gap jump, resume): frames drawn ahead are dropped.
    void flushPlayback();
    // GUI thread; at most one wake-up per throttle interval, the newest request wins.
    void peekFrameByMs(qint64 timelineMs);

    // GUI thread, while paused.
    void refreshCurrentFrame();
    void updateCanvasSize();
    QImage getCurrentFrameAsQImage(bool includeCamera);
    QImage getCurrentFrameCameraOnlyAsQImage();
    QRectF getCameraLayerOutputSquareRectNorm();
    // The frame at source ms of the crop decoder, cut to the layer's recorded region.
    Frame cropFrame(PeekVideoDecoder& decoder, const LayerSnapshot& layer, qint64 sourceMs);

    // Runs f with the composer, under the composer mutex.
    void withComposer(const std::function<void(VideoComposer&)>& f);

private:
    using Infos = std::vector<std::shared_ptr<LayerComposeInfo>>;

    // What is on show: what redraws and still images start from.
    struct Current {
        qint64 sourceMs = 0;
        qint64 timelineMs = 0;
        Infos layers;
    };

    void renderThread();
    void peekThread();
    // Draws the next playback frame ahead of the clock; false when there is none to draw yet.
    bool composeNext();
    // The pacer's thread.
    void present(PreviewFramePacer::Pending& pending);
    void setCurrent(qint64 sourceMs, qint64 timelineMs, Infos layers);
    Current current() const;
    void doPeekFrame(qint64 timelineMs);
    // Copies the edit's layer of the same id over the snapshot.
    static void refreshSnapshot(LayerSnapshot& snapshot, const PreviewEdit& edit);
    // A new handle over the composed picture; null for no picture.
    static Frame handleOf(const GPUFrame* out);
    static Infos infosWithout(const Infos& layers, int layerType, bool keep);

    std::shared_ptr<VideoComposer> m_composer;
    QList<LayerDecoderEntry> m_playbackEntries;
    QList<LayerDecoderEntry> m_peekEntries;
    EditSource m_edit;
    FrameSink m_sink;
    DeviceLossHandler m_deviceLost;

    std::thread m_renderThread;
    std::mutex m_renderMutex;
    std::condition_variable m_renderCond;
    bool m_renderWake = false;
    std::atomic<bool> m_renderQuit{false};
    PreviewFramePacer m_pacer;
    // Render thread only: the last frame drawn ahead, and how long drawing one takes.
    qint64 m_aheadGeneration = -1;
    // The last composeNext stopped for a layer's decoder with no frame yet.
    bool m_decoderBehind = false;
    qint64 m_lastDueMs = -1;
    float m_lastDueSourceMs = -1;
    double m_composeMs = 20;
    double m_composeJitterMs = 5;

    std::thread m_peekThread;
    std::mutex m_peekMutex;
    std::condition_variable m_peekCond;
    std::atomic<qint64> m_peekRequestMs{-1};
    std::atomic<bool> m_peekQuit{false};
    std::chrono::steady_clock::time_point m_lastPeekNotify;

    mutable std::mutex m_currentMutex;
    Current m_current;

    // Everything below: under the composer mutex.
    std::mutex m_composerMutex;
    PreviewFrameConverter m_playbackConverter;
    PreviewFrameConverter m_peekConverter;
    qint64 m_lastPeekSourceMs = -1;
    Infos m_peekLayers;
    // The picture of each playback entry last converted, by frame pts, so a frame shown again
    // is not converted again.
    std::vector<std::pair<qint64, std::shared_ptr<LayerComposeInfo>>> m_playbackPictures;
    int m_composedFrames = 0;
    qint64 m_composeNs = 0;
};
