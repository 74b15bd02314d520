/*
 * Records the drawing calls of a frame and replays them on one of several compositors, each with
 * its own serial queue, so successive frames can be composed at the same time. Beginning a frame
 * opens the recording, drawing calls append to it, and submitting hands the list to the next lane
 * and returns a future. The two plain ways of ending a frame replay it on the first lane in the
 * caller's thread instead. Settings that must match go to every lane after the queues have
 * drained, while queries mostly ask the first lane.
 */
#include "compose/ParallelCompositor.h"

#include "capture/SerialQueue.h"
#include "compose/GPUClickEffectInfo.h"
#include "compose/GPUFrame.h"
#include "compose/GPULayerInfo.h"
#include "compose/GPUMouseInfo.h"
#include "compose/GPUSubtitleInfo.h"

#include <algorithm>

namespace {

// A second frame over the same picture, so a recorded call still reads it after the caller
// has moved on (a decoder hands its next picture out in another buffer).
std::shared_ptr<GPUFrame> holdFrame(const GPUFrame& frame)
{
    // The new frame is built from the buffer and size alone, so the stamps and colour description
    // have to be carried over by hand. The result is null if the frame can't be made.
    std::shared_ptr<GPUFrame> held = GPUFrame::createFromPixelBuffer(frame.pixelBuffer, frame.width, frame.height);
    if (held) {
        held->ptsMs = frame.ptsMs;
        held->displayPtsMs = frame.displayPtsMs;
        held->yuvMatrix = frame.yuvMatrix;
        held->yuvFullRange = frame.yuvFullRange;
    }
    return held;
}

} // namespace

ParallelCompositor::ParallelCompositor(Backend backend, int count)
{
    // At least one lane is tried, and the first failure ends the loop with the lanes made so far.
    // There may be none, which is why the other methods check for an empty list.
    for (int i = 0; i < std::max(1, count); ++i) {
        Lane lane;
        lane.compositor = GPUCompositor::create(backend);
        if (!lane.compositor)
            break;
        lane.queue = std::make_unique<SerialQueue>(QStringLiteral("ComposeLane%1").arg(i));
        m_lanes.push_back(std::move(lane));
    }
}

ParallelCompositor::~ParallelCompositor()
{
    // Each lane finishes what it was given before its compositor goes.
    for (Lane& lane : m_lanes)
        lane.queue->shutdown();
}

// Waits on an empty job in each lane; as the queues are serial, everything given to them earlier
// has finished by then.
void ParallelCompositor::drain()
{
    for (Lane& lane : m_lanes)
        lane.queue->sync([] {});
}

bool ParallelCompositor::all(const std::function<bool(GPUCompositor&)>& call)
{
    // The calls below run in the caller's thread, so no lane may still be using its compositor.
    drain();
    bool ok = !m_lanes.empty();
    // The call stands before the test of ok, so a failure in one lane does not keep the rest from
    // getting the setting.
    for (Lane& lane : m_lanes)
        ok = call(*lane.compositor) && ok;
    return ok;
}

// Calls made outside a frame are dropped silently.
void ParallelCompositor::record(Call call)
{
    if (m_inFrame)
        m_recording.push_back(std::move(call));
}

std::shared_future<bool> ParallelCompositor::submitYuvFrame(const PixelBufferRef& i420)
{
    // The promise is shared between the job and this method, which must answer itself when the
    // queue refuses the job.
    auto drawn = std::make_shared<std::promise<bool>>();
    std::shared_future<bool> result = drawn->get_future().share();
    if (!m_inFrame || m_lanes.empty() || !i420) {
        drawn->set_value(false);
        return result;
    }
    // The frame is closed here, so the caller can begin the next one while this one is still being
    // drawn.
    m_inFrame = false;
    // Lanes take turns: with three of them, the fourth frame goes to the same lane as the first
    // and waits behind it.
    Lane& lane = m_lanes[m_next++ % m_lanes.size()];
    GPUCompositor* compositor = lane.compositor.get();
    // The job keeps its own reference to the target buffer. The bare compositor pointer stays good
    // because the destructor shuts the queues down before the lanes go.
    const bool queued = lane.queue->async([calls = std::move(m_recording), compositor, i420, drawn] {
        for (const Call& call : calls)
            call(*compositor);
        drawn->set_value(compositor->endFrameToYUV420(i420.get()));
    });
    // A moved-from vector has no guaranteed content, so it is emptied before the next frame.
    m_recording.clear();
    if (!queued)
        drawn->set_value(false);
    return result;
}

bool ParallelCompositor::initialize(const QSize& outputSize)
{
    return all([&](GPUCompositor& c) { return c.initialize(outputSize); });
}

bool ParallelCompositor::isInitialized() const
{
    return !m_lanes.empty() && first().isInitialized();
}

bool ParallelCompositor::isDeviceLost() const
{
    // One lost lane is enough, since every lane gets its share of the frames.
    return std::any_of(m_lanes.begin(), m_lanes.end(), [](const Lane& lane) { return lane.compositor->isDeviceLost(); });
}

bool ParallelCompositor::resize(const QSize& outputSize)
{
    // Resizing abandons a frame still being recorded and forgets the measured text sizes.
    m_inFrame = false;
    m_recording.clear();
    m_measured.clear();
    return all([&](GPUCompositor& c) { return c.resize(outputSize); });
}

void ParallelCompositor::beginFrame(float r, float g, float b, float a)
{
    if (m_lanes.empty())
        return;
    // Beginning again without ending discards the unfinished recording. The flag must be set
    // before recording, or the begin call itself would be dropped.
    m_recording.clear();
    m_inFrame = true;
    record([r, g, b, a](GPUCompositor& c) { c.beginFrame(r, g, b, a); });
}

void ParallelCompositor::composeLayer(const GPULayerInfo& layer)
{
    if (!m_inFrame || !layer.frame || !layer.frame->pixelBuffer)
        return;
    std::shared_ptr<GPUFrame> held = holdFrame(*layer.frame);
    if (!held)
        return;
    // The caller's frame pointer may be stale by the time this runs, so the replay works on a copy
    // pointing at the held frame, which the captured reference keeps alive.
    record([layer, held](GPUCompositor& c) {
        GPULayerInfo copy = layer;
        copy.frame = held.get();
        c.composeLayer(copy);
    });
}

GPUFrame* ParallelCompositor::cropFrame(GPUFrame* frame, const QSize& sourceSize, const QRect& rect)
{
    // Refused while a frame is being recorded, because cropping runs at once on the first
    // compositor instead of joining the recording.
    if (m_lanes.empty() || m_inFrame)
        return nullptr;
    drain();
    return first().cropFrame(frame, sourceSize, rect);
}

void ParallelCompositor::renderMouse(const GPUMouseInfo& mouse)
{
    record([mouse](GPUCompositor& c) { c.renderMouse(mouse); });
}

void ParallelCompositor::renderClickEffect(const GPUClickEffectInfo& effect)
{
    record([effect](GPUCompositor& c) { c.renderClickEffect(effect); });
}

bool ParallelCompositor::setCursorImagesFromPaths(const CursorImagePaths& paths)
{
    return all([&](GPUCompositor& c) { return c.setCursorImagesFromPaths(paths); });
}

bool ParallelCompositor::hasCustomCursor() const
{
    return !m_lanes.empty() && first().hasCustomCursor();
}

void ParallelCompositor::setCursorBaseScale(float scale)
{
    // The setter reports nothing, so each lane counts as a success.
    all([scale](GPUCompositor& c) {
        c.setCursorBaseScale(scale);
        return true;
    });
}

bool ParallelCompositor::initSubtitleRenderer(const QString& fontPath)
{
    // A different font can change every measured size.
    m_measured.clear();
    return all([&](GPUCompositor& c) { return c.initSubtitleRenderer(fontPath); });
}

void ParallelCompositor::renderSubtitle(const GPUSubtitleInfo& subtitle)
{
    record([subtitle](GPUCompositor& c) { c.renderSubtitle(subtitle); });
}

bool ParallelCompositor::hasSubtitleRenderer() const
{
    return !m_lanes.empty() && first().hasSubtitleRenderer();
}

QSizeF ParallelCompositor::measureSubtitleTextSize(const QString& text, const QString& fontFamily, float fontSize,
                                                   bool bold, bool italic, float maxWidth)
{
    if (m_lanes.empty())
        return {};
    // The text is filled in last, so a marker such as %2 inside it is not replaced by a later
    // argument.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(fontFamily)
                            .arg(double(fontSize))
                            .arg(int(bold))
                            .arg(int(italic))
                            .arg(double(maxWidth))
                            .arg(text);
    // A known size is returned without draining, so repeated measuring does not hold up the lanes.
    if (const auto it = m_measured.constFind(key); it != m_measured.constEnd())
        return *it;
    drain();
    const QSizeF size = first().measureSubtitleTextSize(text, fontFamily, fontSize, bold, italic, maxWidth);
    m_measured.insert(key, size);
    return size;
}

void ParallelCompositor::copyFrame(GPUFrame* frame)
{
    if (!m_inFrame || !frame || !frame->pixelBuffer)
        return;
    // Held for the same reason as a layer's frame: the copy may run after the caller has reused
    // its own.
    std::shared_ptr<GPUFrame> held = holdFrame(*frame);
    if (held)
        record([held](GPUCompositor& c) { c.copyFrame(held.get()); });
}

// Once the first lane is idle, replays the open recording on it in the caller's thread and closes
// the frame. With no open frame it only waits.
void ParallelCompositor::playOnFirst()
{
    drain();
    if (m_inFrame) {
        for (const Call& call : m_recording)
            call(first());
        m_recording.clear();
        m_inFrame = false;
    }
}

GPUFrame* ParallelCompositor::endFrame()
{
    if (m_lanes.empty())
        return nullptr;
    playOnFirst();
    return first().endFrame();
}

bool ParallelCompositor::endFrameToYUV420(PixelBuffer* i420)
{
    if (m_lanes.empty())
        return false;
    playOnFirst();
    return first().endFrameToYUV420(i420);
}

QSize ParallelCompositor::outputSize() const
{
    return m_lanes.empty() ? QSize(-1, -1) : first().outputSize();
}

bool ParallelCompositor::isLowEndGPU() const
{
    return !m_lanes.empty() && first().isLowEndGPU();
}

void* ParallelCompositor::getNativeOutputHandle() const
{
    return m_lanes.empty() ? nullptr : first().getNativeOutputHandle();
}

std::unique_ptr<GPUFrame> ParallelCompositor::createFrameFromHWFrame(void* avFrame, int width, int height)
{
    return m_lanes.empty() ? nullptr : first().createFrameFromHWFrame(avFrame, width, height);
}

std::unique_ptr<GPUFrame> ParallelCompositor::createFrameFromImage(const QImage& image)
{
    return m_lanes.empty() ? nullptr : first().createFrameFromImage(image);
}

bool ParallelCompositor::updateFrameFromImage(GPUFrame* frame, const QImage& image)
{
    return !m_lanes.empty() && first().updateFrameFromImage(frame, image);
}

bool ParallelCompositor::downloadFrameToQImage(GPUFrame* frame, QImage& out)
{
    return !m_lanes.empty() && first().downloadFrameToQImage(frame, out);
}

bool ParallelCompositor::convertFrameToYUV420(GPUFrame* frame, PixelBuffer* i420)
{
    if (m_lanes.empty())
        return false;
    // The first lane may still be drawing a submitted frame, so it has to finish before its
    // compositor is used here.
    drain();
    return first().convertFrameToYUV420(frame, i420);
}
