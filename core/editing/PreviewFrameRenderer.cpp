#include "editing/PreviewFrameRenderer.h"

#include "compose/GPUFrame.h"
#include "compose/LayerComposeInfo.h"
#include "compose/PeekVideoDecoder.h"
#include "compose/PlaybackVideoDecoder.h"
#include "compose/VideoComposer.h"

#include <QDebug>

extern "C" {
#include <libavutil/frame.h>
}

namespace {
constexpr int kCameraLayer = 1;
}

PreviewFrameRenderer::PreviewFrameRenderer(std::shared_ptr<VideoComposer> composer,
                                           QList<LayerDecoderEntry> playbackEntries,
                                           QList<LayerDecoderEntry> peekEntries, EditSource edit, FrameSink sink)
    : m_composer(std::move(composer))
    , m_playbackEntries(std::move(playbackEntries))
    , m_peekEntries(std::move(peekEntries))
    , m_edit(std::move(edit))
    , m_sink(std::move(sink))
{
    m_playbackPictures.resize(size_t(m_playbackEntries.size()), {-1, nullptr});
}

PreviewFrameRenderer::~PreviewFrameRenderer()
{
    stop();
}

void PreviewFrameRenderer::start()
{
    m_renderQuit = false;
    m_renderSourceMs = -1;
    m_renderTimelineMs = -1;
    m_renderThread = std::thread([this] { renderThread(); });
    m_peekQuit = false;
    m_peekRequestMs = -1;
    m_peekThread = std::thread([this] { peekThread(); });
}

void PreviewFrameRenderer::stop()
{
    m_renderQuit = true;
    {
        std::lock_guard lock(m_renderMutex);
    }
    m_renderCond.notify_all();
    if (m_renderThread.joinable())
        m_renderThread.join();
    m_peekQuit = true;
    {
        std::lock_guard lock(m_peekMutex);
    }
    m_peekCond.notify_all();
    if (m_peekThread.joinable())
        m_peekThread.join();
}

void PreviewFrameRenderer::requestRender(qint64 sourceMs, qint64 timelineMs)
{
    {
        std::lock_guard lock(m_renderMutex);
        m_renderSourceMs = sourceMs;
        m_renderTimelineMs = timelineMs;
    }
    m_renderCond.notify_one();
}

void PreviewFrameRenderer::peekFrameByMs(qint64 timelineMs)
{
    const auto now = std::chrono::steady_clock::now();
    m_peekRequestMs = timelineMs;
    if (std::chrono::duration_cast<std::chrono::milliseconds>(now - m_lastPeekNotify).count() >= kPeekThrottleMs) {
        m_lastPeekNotify = now;
        m_peekCond.notify_one();
    }
}

void PreviewFrameRenderer::withComposer(const std::function<void(VideoComposer&)>& f)
{
    std::lock_guard lock(m_composerMutex);
    if (m_composer)
        f(*m_composer);
}

void PreviewFrameRenderer::renderThread()
{
    qDebug() << "[Preview] 视频渲染线程启动";
    while (!m_renderQuit) {
        std::unique_lock lock(m_renderMutex);
        m_renderCond.wait(lock, [this] { return m_renderQuit || m_renderSourceMs >= 0; });
        if (m_renderQuit)
            break;
        const qint64 s = m_renderSourceMs.exchange(-1);
        const qint64 t = m_renderTimelineMs.exchange(-1);
        lock.unlock();
        if (s >= 0 && t >= 0)
            updateVideoData(s, t);
    }
    qDebug() << "[Preview] 视频渲染线程停止";
}

void PreviewFrameRenderer::peekThread()
{
    qDebug() << "[Preview] 预览渲染线程启动";
    while (!m_peekQuit) {
        std::unique_lock lock(m_peekMutex);
        m_peekCond.wait_for(lock, std::chrono::milliseconds(kPeekThrottleMs),
                            [this] { return m_peekQuit || m_peekRequestMs >= 0; });
        if (m_peekQuit)
            break;
        const qint64 r = m_peekRequestMs.exchange(-1);
        lock.unlock();
        if (r >= 0)
            doPeekFrame(r);
    }
    qDebug() << "[Preview] 预览渲染线程停止";
}

void PreviewFrameRenderer::refreshSnapshot(LayerSnapshot& snapshot, const PreviewEdit& edit)
{
    for (const LayerSnapshot& layer : edit.layers) {
        if (layer.layerId == snapshot.layerId) {
            snapshot = layer;
            return;
        }
    }
}

PreviewFrameRenderer::Frame PreviewFrameRenderer::handleOf(const GPUFrame* out)
{
    if (!out || !out->isValid())
        return nullptr;
    std::unique_ptr<GPUFrame> handle = GPUFrame::createFromPixelBuffer(out->pixelBuffer, out->width, out->height);
    if (!handle)
        return nullptr;
    handle->ptsMs = out->ptsMs;
    handle->displayPtsMs = out->displayPtsMs;
    return Frame(std::move(handle));
}

void PreviewFrameRenderer::updateVideoData(qint64 sourceMs, qint64 timelineMs)
{
    if (m_playbackEntries.isEmpty())
        return;
    const std::shared_ptr<const PreviewEdit> edit = m_edit();
    struct Due {
        int entry;
        DecodeFrame frame;
    };
    std::vector<Due> due;
    for (int i = 0; i < m_playbackEntries.size(); ++i) {
        LayerDecoderEntry& entry = m_playbackEntries[i];
        refreshSnapshot(entry.snapshot, *edit);
        PlaybackVideoDecoder& decoder = *entry.playbackDecoder;
        decoder.setRequireMs(sourceMs);
        DecodeFrame head = decoder.getFrame(0);
        if (!head.frame)
            return; // this layer's decoder is behind: draw nothing until it catches up
        if (head.ptsMs > float(sourceMs))
            continue; // its first frame comes later: the other layers go on without it
        for (DecodeFrame next = decoder.getFrame(1); next.frame && next.ptsMs <= float(sourceMs);
             next = decoder.getFrame(1)) {
            decoder.freeFrame(head);
            head = next;
        }
        due.push_back({i, head});
    }
    if (due.empty())
        return;

    std::lock_guard lock(m_composerMutex);
    // The same pictures less than a display refresh later: nothing new to show.
    std::vector<qint64> duePts;
    for (const Due& d : due)
        duePts.push_back(d.frame.pts);
    if (duePts == m_lastComposedPts && std::abs(timelineMs - m_lastTimelineMs) < kMinRedrawMs)
        return;
    m_lastComposedPts = duePts;
    Infos infos;
    for (const Due& d : due) {
        auto& [pts, info] = m_playbackPictures[size_t(d.entry)];
        if (pts != d.frame.pts || !info) {
            std::unique_ptr<GPUFrame> picture = m_playbackConverter.convert(d.frame.frame.get());
            if (!picture)
                continue;
            picture->ptsMs = qint64(d.frame.ptsMs);
            info = std::make_shared<LayerComposeInfo>();
            info->frame = std::move(picture);
            pts = d.frame.pts;
        }
        info->snapshot = m_playbackEntries[d.entry].snapshot;
        infos.push_back(info);
    }
    if (infos.empty())
        return;
    m_lastSourceMs = sourceMs;
    m_lastTimelineMs = timelineMs;
    m_lastLayers = infos;
    const auto begin = std::chrono::steady_clock::now();
    GPUFrame* out = m_composer->composeOneFrame(sourceMs, timelineMs, infos, true, false);
    m_composeNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - begin)
                       .count();
    if (++m_composedFrames == 100) {
        qDebug() << "[Preview] 合成平均耗时(ms):" << double(m_composeNs) / 100 / 1e6;
        m_composedFrames = 0;
        m_composeNs = 0;
    }
    if (!out)
        return;
    out->ptsMs = sourceMs;
    out->displayPtsMs = float(qint64(due.front().frame.ptsMs));
    m_sink(handleOf(out));
}

void PreviewFrameRenderer::doPeekFrame(qint64 timelineMs)
{
    const std::shared_ptr<const PreviewEdit> edit = m_edit();
    if (edit->timeline.isEmpty())
        qWarning() << "doPeekFrame, playbackClips is empty";
    const qint64 source = edit->timeline.fromTimeline(timelineMs).sourceMs;
    {
        std::lock_guard lock(m_composerMutex);
        if (m_lastPeekSourceMs >= 0 && !m_peekLayers.empty() && std::abs(source - m_lastPeekSourceMs) <= kPeekReuseMs) {
            for (const auto& info : m_peekLayers)
                refreshSnapshot(info->snapshot, *edit);
            m_lastSourceMs = source;
            m_lastTimelineMs = timelineMs;
            m_lastLayers = m_peekLayers;
            GPUFrame* out = m_composer->composeOneFrame(source, timelineMs, m_peekLayers, false, false);
            if (out)
                out->ptsMs = source;
            m_sink(handleOf(out));
            return;
        }
    }
    struct Kept {
        DecodeFrame frame;
        LayerSnapshot snapshot;
    };
    std::vector<Kept> kept;
    for (LayerDecoderEntry& entry : m_peekEntries) {
        refreshSnapshot(entry.snapshot, *edit);
        DecodeFrame frame = entry.peekDecoder->peekFrameByMs(source);
        if (frame.frame)
            kept.push_back({frame, entry.snapshot});
    }
    std::lock_guard lock(m_composerMutex);
    Infos infos;
    for (const Kept& k : kept) {
        std::unique_ptr<GPUFrame> picture = m_peekConverter.convert(k.frame.frame.get());
        if (!picture)
            continue;
        auto info = std::make_shared<LayerComposeInfo>();
        info->snapshot = k.snapshot;
        info->frame = std::move(picture);
        infos.push_back(info);
    }
    m_lastSourceMs = source;
    m_lastTimelineMs = timelineMs;
    m_lastLayers = infos;
    m_lastPeekSourceMs = source;
    m_peekLayers = infos;
    GPUFrame* out = m_composer->composeOneFrame(source, timelineMs, infos, false, false);
    if (out)
        out->ptsMs = source;
    m_sink(handleOf(out));
}

void PreviewFrameRenderer::refreshCurrentFrame()
{
    const std::shared_ptr<const PreviewEdit> edit = m_edit();
    std::lock_guard lock(m_composerMutex);
    for (const auto& info : m_lastLayers)
        refreshSnapshot(info->snapshot, *edit);
    if (m_lastLayers.empty())
        return;
    GPUFrame* out = m_composer->composeOneFrame(m_lastSourceMs, m_lastTimelineMs, m_lastLayers, true, false);
    if (out)
        out->ptsMs = m_lastSourceMs;
    if (out)
        m_sink(handleOf(out));
}

void PreviewFrameRenderer::updateCanvasSize()
{
    m_peekRequestMs = -1;
    {
        std::lock_guard lock(m_composerMutex);
        m_lastPeekSourceMs = -1;
        m_peekLayers.clear();
        m_composer->updateCanvasSize();
    }
    refreshCurrentFrame();
}

PreviewFrameRenderer::Infos PreviewFrameRenderer::infosWithout(int layerType, bool keep) const
{
    Infos infos;
    for (const auto& info : m_lastLayers)
        if ((info->snapshot.layerType == layerType) == keep)
            infos.push_back(info);
    return infos;
}

QImage PreviewFrameRenderer::getCurrentFrameAsQImage(bool includeCamera)
{
    std::lock_guard lock(m_composerMutex);
    if (m_lastLayers.empty())
        return QImage();
    const Infos layers = includeCamera ? m_lastLayers : infosWithout(kCameraLayer, false);
    GPUFrame* out = m_composer->composeOneFrame(m_lastSourceMs, m_lastTimelineMs, layers, false, false);
    QImage image;
    if (!out || !m_composer->downloadFrameToQImage(out, image))
        return QImage();
    return image;
}

QImage PreviewFrameRenderer::getCurrentFrameCameraOnlyAsQImage()
{
    std::lock_guard lock(m_composerMutex);
    const Infos cameras = infosWithout(kCameraLayer, true);
    if (cameras.empty())
        return QImage();
    GPUFrame* out = m_composer->composeOneFrame(m_lastSourceMs, m_lastTimelineMs, cameras, false, true);
    QImage image;
    if (!out || !m_composer->downloadFrameToQImage(out, image) || image.isNull())
        return QImage();
    const QRectF rect = m_composer->getCameraLayerOutputSquareRect(cameras.front()->snapshot, m_lastTimelineMs);
    if (rect.width() <= 0 || rect.height() <= 0)
        return image;
    const int W = image.width();
    const int H = image.height();
    const int x = qBound(0, int(rect.x() * W), W - 1);
    const int y = qBound(0, int(rect.y() * H), H - 1);
    const int w = qMax(1, qMin(W - x, int(rect.width() * W + 0.5)));
    const int h = qMax(1, qMin(H - y, int(rect.height() * H + 0.5)));
    return image.copy(x, y, w, h);
}

QRectF PreviewFrameRenderer::getCameraLayerOutputSquareRectNorm()
{
    std::lock_guard lock(m_composerMutex);
    const Infos cameras = infosWithout(kCameraLayer, true);
    if (cameras.empty())
        return QRectF();
    return m_composer->getCameraLayerOutputSquareRect(cameras.front()->snapshot, m_lastTimelineMs);
}

PreviewFrameRenderer::Frame PreviewFrameRenderer::cropFrame(PeekVideoDecoder& decoder, const LayerSnapshot& layer,
                                                            qint64 sourceMs)
{
    const DecodeFrame frame = decoder.peekFrameByMs(sourceMs);
    std::lock_guard lock(m_composerMutex);
    std::unique_ptr<GPUFrame> picture = frame.frame ? m_peekConverter.convert(frame.frame.get()) : nullptr;
    return handleOf(m_composer->cropOneFrame(picture.get(), layer));
}
