/*
 * Turns decoded layer pictures into preview frames and hands them to a sink from three sides:
 * playback, scrubbing and redraws. In playback, requestRender moves the pacer's clock and wakes
 * the render thread, composeNext draws frames ahead into the pacer, and the pacer calls present
 * when one is due. Scrubbing stores a single newest request that the peek thread decodes and
 * composes. Both paths record what they show in m_current, from which redraws and still images are
 * composed again without decoding. Where both are needed, the composer mutex is taken first and
 * the current mutex inside it.
 */
#include "editing/PreviewFrameRenderer.h"

#include "compose/GPUFrame.h"
#include "compose/LayerComposeInfo.h"
#include "compose/NearestFrame.h"
#include "compose/PeekVideoDecoder.h"
#include "compose/PlaybackVideoDecoder.h"
#include "compose/VideoComposer.h"

#include <QDebug>

#include <pthread.h>

#include <cmath>
#include <future>

extern "C" {
#include <libavutil/frame.h>
}

namespace {
// Compared with a snapshot's layerType to pick out or leave out camera layers in the still images.
constexpr int kCameraLayer = 1;
}

PreviewFrameRenderer::PreviewFrameRenderer(std::shared_ptr<VideoComposer> composer,
                                           QList<LayerDecoderEntry> playbackEntries,
                                           QList<LayerDecoderEntry> peekEntries, EditSource edit, FrameSink sink,
                                           DeviceLossHandler deviceLost)
    : m_composer(std::move(composer))
    , m_playbackEntries(std::move(playbackEntries))
    , m_peekEntries(std::move(peekEntries))
    , m_edit(std::move(edit))
    , m_sink(std::move(sink))
    , m_deviceLost(std::move(deviceLost))
    , m_pacer([this](PreviewFramePacer::Pending& pending) { present(pending); })
{
    // One slot per playback entry, in the same order, so composeNext can index both with one
    // number. The null info forces a conversion the first time, whatever the frame's pts is.
    m_playbackPictures.resize(size_t(m_playbackEntries.size()), {-1, nullptr});
}

PreviewFrameRenderer::~PreviewFrameRenderer()
{
    // The threads and the pacer's callback use this object, so they must have ended before any
    // member is destroyed.
    stop();
}

void PreviewFrameRenderer::start()
{
    // Quit flags are cleared before their threads start, so the object can be started again after
    // stop(). The pacer runs first because the render thread reads its clock and pushes into it.
    m_renderQuit = false;
    m_pacer.start();
    m_renderThread = std::thread([this] {
        pthread_setname_np(pthread_self(), "PreviewRender");
        renderThread();
    });
    m_peekQuit = false;
    m_peekRequestMs = -1;
    m_peekThread = std::thread([this] {
        pthread_setname_np(pthread_self(), "PreviewPeek");
        peekThread();
    });
}

void PreviewFrameRenderer::stop()
{
    // The flag is set without the mutex, so the empty lock below is needed: once it is taken, the
    // thread is either really waiting and gets the notification, or has yet to test the flag and
    // sees it. Without it the wake-up could fall between test and sleep, and join would hang.
    m_renderQuit = true;
    {
        std::lock_guard lock(m_renderMutex);
    }
    m_renderCond.notify_all();
    if (m_renderThread.joinable())
        m_renderThread.join();
    // Stopped only after the render thread has been joined, so nothing pushes frames into a pacer
    // that is shutting down.
    m_pacer.stop();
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
    Q_UNUSED(sourceMs);
    // The clock moves before the wake-up, so the composeNext that follows works from the new
    // position.
    m_pacer.clockAt(timelineMs);
    {
        std::lock_guard lock(m_renderMutex);
        m_renderWake = true;
    }
    m_renderCond.notify_one();
}

void PreviewFrameRenderer::flushPlayback()
{
    // Frames still being composed are covered too: composeNext read the generation earlier, so its
    // push is refused, and its next call starts afresh.
    m_pacer.flush();
}

void PreviewFrameRenderer::peekFrameByMs(qint64 timelineMs)
{
    const auto now = std::chrono::steady_clock::now();
    // Stored even when no wake-up follows. With requests at 0, 10 and 20 ms only the first
    // notifies; the third overwrites the second, and the peek thread finds it when its own wait of
    // kPeekThrottleMs runs out.
    m_peekRequestMs = timelineMs;
    if (std::chrono::duration_cast<std::chrono::milliseconds>(now - m_lastPeekNotify).count() >= kPeekThrottleMs) {
        m_lastPeekNotify = now;
        m_peekCond.notify_one();
    }
}

void PreviewFrameRenderer::withComposer(const std::function<void(VideoComposer&)>& f)
{
    // The mutex is not recursive, so f must not call back into methods here that take it, such as
    // refreshCurrentFrame.
    std::lock_guard lock(m_composerMutex);
    if (m_composer)
        f(*m_composer);
}

void PreviewFrameRenderer::renderThread()
{
    qDebug() << "[Preview] 视频渲染线程启动";
    while (!m_renderQuit) {
        {
            // A request or a frame shown wakes it; a decoder behind gets a little time to
            // catch up. Paused, the thread sleeps.
            std::unique_lock lock(m_renderMutex);
            // The predicate keeps a wake-up that arrived while the thread was composing:
            // m_renderWake is still set, so the wait returns at once.
            const auto woken = [this] { return m_renderQuit || m_renderWake; };
            if (m_decoderBehind)
                m_renderCond.wait_for(lock, std::chrono::milliseconds(4), woken);
            else
                m_renderCond.wait(lock, woken);
            // Cleared before composing, not after, so a request that comes in during the loop
            // below leads to another round.
            m_renderWake = false;
        }
        // Draws until composeNext has nothing more to do, which is at the latest when kFramesAhead
        // frames are waiting.
        while (!m_renderQuit && composeNext()) {
        }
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
        // Taking and clearing in one step means a request stored a moment later is kept for the
        // next round. A wait that simply timed out yields -1, as does a request cancelled by
        // updateCanvasSize, and nothing is drawn.
        const qint64 r = m_peekRequestMs.exchange(-1);
        lock.unlock();
        if (r >= 0)
            doPeekFrame(r);
    }
    qDebug() << "[Preview] 预览渲染线程停止";
}

void PreviewFrameRenderer::refreshSnapshot(LayerSnapshot& snapshot, const PreviewEdit& edit)
{
    // A snapshot whose layer is no longer in the edit keeps its last values.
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
    // The new handle is made from the buffer and its size alone, so the time stamps have to be
    // carried over by hand.
    handle->ptsMs = out->ptsMs;
    handle->displayPtsMs = out->displayPtsMs;
    return Frame(std::move(handle));
}

void PreviewFrameRenderer::setCurrent(qint64 sourceMs, qint64 timelineMs, Infos layers)
{
    // A mutex of its own, so the pacer's thread can record the frame on show without waiting for a
    // composition in progress.
    std::lock_guard lock(m_currentMutex);
    m_current.sourceMs = sourceMs;
    m_current.timelineMs = timelineMs;
    m_current.layers = std::move(layers);
}

PreviewFrameRenderer::Current PreviewFrameRenderer::current() const
{
    std::lock_guard lock(m_currentMutex);
    return m_current;
}

void PreviewFrameRenderer::present(PreviewFramePacer::Pending& pending)
{
    // A flush can come after the pacer has picked this frame but before it gets here; the frame
    // then belongs to the old clock position and is dropped.
    if (pending.generation != m_pacer.generation())
        return;
    // Recorded before the sink gets the frame, so a redraw set off by the new picture already
    // starts from its layers.
    setCurrent(pending.sourceMs, pending.dueTimelineMs, std::move(pending.layers));
    m_sink(std::move(pending.frame));
    {
        std::lock_guard lock(m_renderMutex);
        // Showing a frame may bring the queue below kFramesAhead, so the render thread is woken to
        // draw another.
        m_renderWake = true;
    }
    m_renderCond.notify_one();
}

// Picks a due time ahead of the clock, maps it to source time, takes each layer's nearest picture
// there, composes them and queues the result. Returning false ends the render thread's loop until
// the next wake-up.
bool PreviewFrameRenderer::composeNext()
{
    m_decoderBehind = false;
    if (m_playbackEntries.isEmpty())
        return false;
    const auto begin = std::chrono::steady_clock::now();
    // Read before any work, so a flush at any point during the composition makes the final push
    // fail.
    const qint64 generation = m_pacer.generation();
    // After a flush the last due time says nothing about the new position; -1 lifts the redraw
    // spacing and lets the first frame be drawn at once.
    if (generation != m_aheadGeneration) {
        m_aheadGeneration = generation;
        m_lastDueMs = -1;
        m_lastDueSourceMs = -1;
    }
    if (m_pacer.pendingCount() >= kFramesAhead)
        return false;
    qint64 requestMs = 0;
    qint64 nowMs = 0;
    if (!m_pacer.clockNow(requestMs, nowMs))
        return false;
    const std::shared_ptr<const PreviewEdit> edit = m_edit();
    // Never ahead into the next slice: its pictures come after the jump over the cut.
    const PlaybackClip* slice = edit->timeline.sliceAtTimeline(requestMs);
    if (!slice)
        return false;
    // The slice's end is exclusive, so its last millisecond is one less.
    const qint64 sliceLastMs = slice->timelineEndMs - 1;
    // The earliest frame that can still be drawn before the clock gets there; then one per
    // display refresh at most.
    const qint64 leadMs = qint64(std::ceil(m_composeMs + 2 * m_composeJitterMs)) + 2;
    // With the starting values of 20 and 5 ms the lead is 20 + 2 * 5 + 2 = 32 ms, so at clock 1000
    // the frame is due at 1032. If the last one was due at 1020, the spacing of 16 ms moves it to
    // 1036.
    qint64 dueMs = nowMs + leadMs;
    if (m_lastDueMs >= 0)
        dueMs = std::max(dueMs, m_lastDueMs + kMinRedrawMs);
    if (dueMs > sliceLastMs)
        return false;
    // Exactly at the next new picture when that is due later, unless it is so far off that
    // the cursor should move in between. The first frame after a seek, jump or resume is drawn
    // at once: a layer whose pictures begin later must not hold the picture back.
    // A picture stands from half a frame interval before its stamp (the nearest picture is shown).
    // The first moment, in whole source milliseconds, at which any layer shows a picture it did
    // not show at the last frame drawn.
    qint64 nextMs = -1;
    // Each decoder's queue is walked only to its first picture that had not begun at the last
    // drawn source time; the earliest such moment over the layers is kept. It stays -1 when no
    // queue holds one.
    for (const LayerDecoderEntry& entry : m_playbackEntries) {
        const double halfMs = NearestFrame::halfIntervalMs(entry.playbackDecoder->videoStream());
        for (unsigned i = 0;; ++i) {
            const DecodeFrame frame = entry.playbackDecoder->getFrame(i);
            if (!frame.frame)
                break;
            if (!NearestFrame::begun(frame.ptsMs, m_lastDueSourceMs, halfMs)) {
                const qint64 beginsMs = NearestFrame::firstMomentMs(frame.ptsMs, halfMs);
                if (nextMs < 0 || beginsMs < nextMs)
                    nextMs = beginsMs;
                break;
            }
        }
    }
    // Also skips the -1 and pictures from before the slice. Source time becomes timeline time
    // through the speed: with the slice starting at source 1000 and timeline 500 at speed 2, a
    // picture beginning at 1100 is due at 550.
    if (nextMs >= slice->sourceStartMs) {
        const qint64 pictureMs = qint64(
            std::ceil(double(nextMs - slice->sourceStartMs) / slice->speed + double(slice->timelineStartMs)));
        // Only ever moves the frame later, and at most to 32 ms after the last one. With the last
        // due at 1000 and this one at 1016, a picture at 1025 moves it to 1025, while one at 1040
        // leaves it at 1016.
        if (pictureMs > dueMs && m_lastDueMs >= 0 && pictureMs <= m_lastDueMs + 2 * kMinRedrawMs)
            dueMs = std::min(pictureMs, sliceLastMs);
    }
    // Mapped back only now that dueMs is final, so the pictures chosen below match the moment the
    // frame is shown.
    const qint64 sourceMs = edit->timeline.fromTimeline(dueMs).sourceMs;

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
        // One layer without a frame stops the whole composition, even if others are ready; the
        // flag makes the render thread try again after 4 ms.
        if (!head.frame) {
            m_decoderBehind = true; // draw nothing until it catches up
            return false;
        }
        const double halfMs = NearestFrame::halfIntervalMs(decoder.videoStream());
        if (!NearestFrame::begun(head.ptsMs, double(sourceMs), halfMs))
            continue; // its first frame comes later: the other layers go on without it
        // The nearest picture, but never one of the part after the slice (it may be cut).
        for (DecodeFrame next = decoder.getFrame(1); next.frame && next.ptsMs < float(slice->sourceEndMs)
             && NearestFrame::begun(next.ptsMs, double(sourceMs), halfMs);
             next = decoder.getFrame(1)) {
            // Freeing the head moves the queue up, so index 1 is then the picture after next. The
            // chosen picture itself is not freed: it stays at the front and can be used again for
            // the next redraw.
            decoder.freeFrame(head);
            head = next;
        }
        due.push_back({i, head});
    }
    if (due.empty())
        return false;

    PreviewFramePacer::Pending pending;
    pending.generation = generation;
    pending.dueTimelineMs = dueMs;
    pending.sourceMs = sourceMs;
    {
        std::lock_guard lock(m_composerMutex);
        // A lost compositor takes no pictures: nothing is drawn until it is made again.
        const bool lost = m_composer->isCompositorDeviceLost();
        for (const Due& d : due) {
            if (lost)
                break;
            auto& [pts, info] = m_playbackPictures[size_t(d.entry)];
            // A picture already converted for this pts is used again. A new one gets a new info
            // object rather than overwriting the old, which queued frames or m_current may still
            // hold.
            if (pts != d.frame.pts || !info) {
                std::unique_ptr<GPUFrame> picture = m_playbackConverter.convert(d.frame.frame.get());
                if (!picture)
                    continue;
                picture->ptsMs = qint64(d.frame.ptsMs);
                info = std::make_shared<LayerComposeInfo>();
                info->frame = std::move(picture);
                pts = d.frame.pts;
            }
            // Written on every pass, so edits show even when the picture is reused. Redraws read
            // the same object, which is why this stays under the composer mutex.
            info->snapshot = m_playbackEntries[d.entry].snapshot;
            pending.layers.push_back(info);
        }
        // Reached when the compositor is lost or when no picture could be converted. The handler
        // runs with the composer mutex held, so it must not take that mutex itself.
        if (pending.layers.empty()) {
            if (lost && m_deviceLost)
                m_deviceLost();
            return false;
        }
        const auto composeBegin = std::chrono::steady_clock::now();
        GPUFrame* out = m_composer->composeOneFrame(sourceMs, dueMs, pending.layers, true, false);
        m_composeNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now()
                                                                             - composeBegin)
                           .count();
        if (++m_composedFrames == 100) {
            qDebug() << "[Preview] 合成平均耗时(ms):" << double(m_composeNs) / 100 / 1e6;
            m_composedFrames = 0;
            m_composeNs = 0;
        }
        if (!out)
            return false;
        out->ptsMs = sourceMs;
        out->displayPtsMs = float(qint64(due.front().frame.ptsMs));
        // The handle is made before the mutex is released, because out belongs to the composer and
        // another thread may compose next.
        pending.frame = handleOf(out);
    }
    const double tookMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    // Running averages that take a tenth of each new value, the jitter measured against the old
    // mean. A frame taking 30 ms against 20 and 5 gives 5.5 and 21, so the next lead is 34 ms.
    m_composeJitterMs += (std::abs(tookMs - m_composeMs) - m_composeJitterMs) * 0.1;
    m_composeMs += (tookMs - m_composeMs) * 0.1;
    // Set only after a successful composition, so a failed attempt is tried again from the same
    // last frame.
    m_lastDueMs = dueMs;
    m_lastDueSourceMs = float(sourceMs);
    return m_pacer.push(std::move(pending));
}

void PreviewFrameRenderer::doPeekFrame(qint64 timelineMs)
{
    const std::shared_ptr<const PreviewEdit> edit = m_edit();
    if (edit->timeline.isEmpty())
        qWarning() << "doPeekFrame, playbackClips is empty";
    const qint64 source = edit->timeline.fromTimeline(timelineMs).sourceMs;
    {
        std::lock_guard lock(m_composerMutex);
        // Close to the last decoded position the same pictures are composed again with fresh
        // snapshots. The distance counts from the decoded position, not from the last request:
        // after decoding at 1000, 1080 reuses and 1120 decodes again.
        if (m_lastPeekSourceMs >= 0 && !m_peekLayers.empty() && std::abs(source - m_lastPeekSourceMs) <= kPeekReuseMs) {
            for (const auto& info : m_peekLayers)
                refreshSnapshot(info->snapshot, *edit);
            setCurrent(source, timelineMs, m_peekLayers);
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
    // Each layer decodes on a thread of its own: the seek waits for the slowest, not the sum.
    std::vector<std::future<DecodeFrame>> others;
    // Entry 0 is decoded on this thread, so the futures start at entry 1 and are read back at
    // index i - 1. All decoding runs without the composer mutex, leaving the composer free
    // meanwhile.
    for (int i = 1; i < m_peekEntries.size(); ++i) {
        PeekVideoDecoder* decoder = m_peekEntries[i].peekDecoder.get();
        others.push_back(
            std::async(std::launch::async, [decoder, source] { return decoder->peekFrameByMs(source); }));
    }
    std::vector<Kept> kept;
    for (int i = 0; i < m_peekEntries.size(); ++i) {
        LayerDecoderEntry& entry = m_peekEntries[i];
        refreshSnapshot(entry.snapshot, *edit);
        DecodeFrame frame = i == 0 ? entry.peekDecoder->peekFrameByMs(source) : others[size_t(i - 1)].get();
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
    setCurrent(source, timelineMs, infos);
    m_lastPeekSourceMs = source;
    m_peekLayers = infos;
    GPUFrame* out = m_composer->composeOneFrame(source, timelineMs, infos, false, false);
    if (out)
        out->ptsMs = source;
    // The sink is called even when nothing was composed, with a null frame; refreshCurrentFrame
    // stays silent in that case.
    m_sink(handleOf(out));
}

// Composes the pictures on show again with the latest edit's snapshots, so a change appears
// without decoding.
void PreviewFrameRenderer::refreshCurrentFrame()
{
    const std::shared_ptr<const PreviewEdit> edit = m_edit();
    std::lock_guard lock(m_composerMutex);
    const Current shown = current();
    for (const auto& info : shown.layers)
        refreshSnapshot(info->snapshot, *edit);
    if (shown.layers.empty())
        return;
    GPUFrame* out = m_composer->composeOneFrame(shown.sourceMs, shown.timelineMs, shown.layers, true, false);
    if (out)
        out->ptsMs = shown.sourceMs;
    if (out)
        m_sink(handleOf(out));
}

void PreviewFrameRenderer::updateCanvasSize()
{
    // Drops a waiting scrub request and the kept peek pictures, so the next peek decodes anew.
    m_peekRequestMs = -1;
    {
        std::lock_guard lock(m_composerMutex);
        m_lastPeekSourceMs = -1;
        m_peekLayers.clear();
        m_composer->updateCanvasSize();
    }
    // Outside the block above, since it takes the composer mutex itself.
    refreshCurrentFrame();
}

// With keep true only layers of the given type remain; with false they are the ones left out. The
// result shares the infos, it does not copy them.
PreviewFrameRenderer::Infos PreviewFrameRenderer::infosWithout(const Infos& layers, int layerType, bool keep)
{
    Infos infos;
    for (const auto& info : layers)
        if ((info->snapshot.layerType == layerType) == keep)
            infos.push_back(info);
    return infos;
}

QImage PreviewFrameRenderer::getCurrentFrameAsQImage(bool includeCamera)
{
    std::lock_guard lock(m_composerMutex);
    const Current shown = current();
    if (shown.layers.empty())
        return QImage();
    const Infos layers = includeCamera ? shown.layers : infosWithout(shown.layers, kCameraLayer, false);
    GPUFrame* out = m_composer->composeOneFrame(shown.sourceMs, shown.timelineMs, layers, false, false);
    QImage image;
    if (!out || !m_composer->downloadFrameToQImage(out, image))
        return QImage();
    return image;
}

QImage PreviewFrameRenderer::getCurrentFrameCameraOnlyAsQImage()
{
    std::lock_guard lock(m_composerMutex);
    const Current shown = current();
    const Infos cameras = infosWithout(shown.layers, kCameraLayer, true);
    if (cameras.empty())
        return QImage();
    GPUFrame* out = m_composer->composeOneFrame(shown.sourceMs, shown.timelineMs, cameras, false, true);
    QImage image;
    if (!out || !m_composer->downloadFrameToQImage(out, image) || image.isNull())
        return QImage();
    // In fractions of the output size, and taken from the first camera layer only. An empty
    // rectangle returns the uncropped image.
    const QRectF rect = m_composer->getCameraLayerOutputSquareRect(cameras.front()->snapshot, shown.timelineMs);
    if (rect.width() <= 0 || rect.height() <= 0)
        return image;
    const int W = image.width();
    const int H = image.height();
    // The origin is held inside the image, then the size is cut to what remains, at least one
    // pixel. At W = 1920, a rect from 0.75 with width 0.5 gives x = 1440 and w = min(480, 960) =
    // 480.
    const int x = qBound(0, int(rect.x() * W), W - 1);
    const int y = qBound(0, int(rect.y() * H), H - 1);
    const int w = qMax(1, qMin(W - x, int(rect.width() * W + 0.5)));
    const int h = qMax(1, qMin(H - y, int(rect.height() * H + 0.5)));
    return image.copy(x, y, w, h);
}

QRectF PreviewFrameRenderer::getCameraLayerOutputSquareRectNorm()
{
    std::lock_guard lock(m_composerMutex);
    const Current shown = current();
    const Infos cameras = infosWithout(shown.layers, kCameraLayer, true);
    if (cameras.empty())
        return QRectF();
    return m_composer->getCameraLayerOutputSquareRect(cameras.front()->snapshot, shown.timelineMs);
}

PreviewFrameRenderer::Frame PreviewFrameRenderer::cropFrame(PeekVideoDecoder& decoder, const LayerSnapshot& layer,
                                                            qint64 sourceMs)
{
    // Decoded before the lock, so a slow seek does not hold up other users of the composer.
    const DecodeFrame frame = decoder.peekFrameByMs(sourceMs);
    std::lock_guard lock(m_composerMutex);
    std::unique_ptr<GPUFrame> picture = frame.frame ? m_peekConverter.convert(frame.frame.get()) : nullptr;
    return handleOf(m_composer->cropOneFrame(picture.get(), layer));
}
