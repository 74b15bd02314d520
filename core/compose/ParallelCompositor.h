#pragma once

#include "capture/PixelBufferRef.h"
#include "compose/GPUCompositor.h"

#include <QHash>
#include <QSizeF>

#include <functional>
#include <future>
#include <memory>
#include <vector>

class SerialQueue;

// Several compositors of one kind drawing successive export frames at the same time. One
// compositor is mostly serial (uploads, read-backs and waits for them), so frames drawn side
// by side keep more of the processor busy. The drawing calls of a frame are recorded, each
// holding its own reference to the pictures it reads; submitYuvFrame plays them on the next
// compositor in turn, on that compositor's own thread, and converts the result for the
// encoder. Set-up calls go to every compositor; questions and picture services to the first.
// endFrame plays the recording on the first compositor and waits, as a single one would.
class ParallelCompositor : public GPUCompositor
{
public:
    ParallelCompositor(Backend backend, int count);
    ~ParallelCompositor() override;

    int count() const { return int(m_lanes.size()); }

    // Draws the frame recorded since beginFrame on the next compositor and converts it into
    // i420 (limited-range BT.709, the output's size); the future is false when either step
    // failed. i420 is held until then.
    std::shared_future<bool> submitYuvFrame(const PixelBufferRef& i420);

    bool initialize(const QSize& outputSize) override;
    bool isInitialized() const override;
    bool isDeviceLost() const override;
    bool resize(const QSize& outputSize) override;
    void beginFrame(float r, float g, float b, float a) override;
    void composeLayer(const GPULayerInfo& layer) override;
    GPUFrame* cropFrame(GPUFrame* frame, const QSize& sourceSize, const QRect& rect) override;
    void renderMouse(const GPUMouseInfo& mouse) override;
    void renderClickEffect(const GPUClickEffectInfo& effect) override;
    bool setCursorImagesFromPaths(const CursorImagePaths& paths) override;
    bool hasCustomCursor() const override;
    void setCursorBaseScale(float scale) override;
    bool initSubtitleRenderer(const QString& fontPath) override;
    void renderSubtitle(const GPUSubtitleInfo& subtitle) override;
    bool hasSubtitleRenderer() const override;
    QSizeF measureSubtitleTextSize(const QString& text, const QString& fontFamily, float fontSize, bool bold,
                                   bool italic, float maxWidth) override;
    void copyFrame(GPUFrame* frame) override;
    GPUFrame* endFrame() override;
    bool endFrameToYUV420(PixelBuffer* i420) override;
    QSize outputSize() const override;
    bool isLowEndGPU() const override;
    void* getNativeOutputHandle() const override;
    std::unique_ptr<GPUFrame> createFrameFromHWFrame(void* avFrame, int width, int height) override;
    std::unique_ptr<GPUFrame> createFrameFromImage(const QImage& image) override;
    bool updateFrameFromImage(GPUFrame* frame, const QImage& image) override;
    bool downloadFrameToQImage(GPUFrame* frame, QImage& out) override;
    bool convertFrameToYUV420(GPUFrame* frame, PixelBuffer* i420) override;

private:
    using Call = std::function<void(GPUCompositor&)>;
    struct Lane
    {
        std::unique_ptr<GPUCompositor> compositor;
        std::unique_ptr<SerialQueue> queue;
    };

    // Waits until every lane has drawn what it was given.
    void drain();
    // Runs a set-up call on every compositor; true when it held for all.
    bool all(const std::function<bool(GPUCompositor&)>& call);
    void record(Call call);
    // Draws the frame recorded since beginFrame on the first compositor, as a single one would.
    void playOnFirst();
    GPUCompositor& first() const { return *m_lanes.front().compositor; }

    std::vector<Lane> m_lanes;
    std::vector<Call> m_recording;
    // Measured caption sizes: the layout asks at every frame, and measuring waits for the
    // first compositor to be idle.
    QHash<QString, QSizeF> m_measured;
    bool m_inFrame = false;
    std::size_t m_next = 0;
};
