/*
 * Checks that a frame takes and gives back its own reference to a pixel buffer, that fresh drawing
 * records start from known values, and that the layer provider picks and orders layers for
 * drawing. Ownership is observed through the buffer's reference count, which must return to the
 * creator's single reference once the frames are gone. The provider tests build layers with a
 * small helper, then compare the filtered, sorted drawing list with the unfiltered mouse list.
 */
#include "capture/PixelBuffer.h"
#include "compose/ExternalLayerFrameProvider.h"
#include "compose/GPUFrame.h"
#include "compose/GPULayerInfo.h"
#include "compose/GPUSubtitleInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(GPUFrame, HoldsItsOwnReferenceAndMovesIt)
{
    PixelBuffer* buffer = PixelBuffer::create(PixelBuffer::Format::NV12FullRange, 64, 32);
    EXPECT_EQ(GPUFrame::createFromPixelBuffer(nullptr, 1, 1), nullptr);
    {
        auto frame = GPUFrame::createFromPixelBuffer(buffer, 64, 30);
        // One reference belongs to this test from create(), the other to the frame.
        EXPECT_EQ(buffer->referenceCount(), 2);
        EXPECT_TRUE(frame->isValid());
        EXPECT_TRUE(frame->yuvFullRange);
        EXPECT_EQ(frame->ptsMs, -1);
        EXPECT_FALSE(frame->isRenderTarget);

        GPUFrame moved(std::move(*frame));
        EXPECT_FALSE(frame->isValid());
        // Releasing a moved-from frame must not drop the reference that moved now holds, so the
        // count stays at 2.
        frame->release();
        EXPECT_EQ(buffer->referenceCount(), 2);
        EXPECT_TRUE(moved.isValid());
        EXPECT_EQ(moved.height, 30);

        GPUFrame target;
        target = std::move(moved);
        // Self-move must keep the picture: releasing the old buffer before taking the new one
        // would lose it here.
        target = std::move(target);
        EXPECT_TRUE(target.isValid());
        EXPECT_EQ(buffer->referenceCount(), 2);
    }
    // Of the three frames destroyed at the brace, only target still held a reference, so the count
    // falls from 2 to 1.
    EXPECT_EQ(buffer->referenceCount(), 1);
    buffer->release();
}

TEST(GPUFrame, RenderTargetsNeedAPositiveSize)
{
    EXPECT_EQ(GPUFrame::createRenderTarget(0, 1080), nullptr);
    auto target = GPUFrame::createRenderTarget(16, 8);
    ASSERT_TRUE(target);
    EXPECT_TRUE(target->isValid());
    EXPECT_TRUE(target->isRenderTarget);
    EXPECT_EQ(target->pixelBuffer->format(), PixelBuffer::Format::BGRA8);
    // The render target is the sole owner of its new buffer; a count of 2 would mean the creation
    // reference leaked.
    EXPECT_EQ(target->pixelBuffer->referenceCount(), 1);
}

TEST(DrawingRecords, FreshRecordsHoldTheirDefaults)
{
    const GPULayerInfo layer;
    EXPECT_EQ(layer.rect, QRectF(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(layer.opacity, 1);
    EXPECT_FLOAT_EQ(layer.zoomFactor, 1);
    EXPECT_EQ(layer.zoomCenter, QPointF(0.5, 0.5));
    EXPECT_FLOAT_EQ(layer.shadowOpacity, 0.6f);
    EXPECT_TRUE(layer.visible);
    const GPUSubtitleInfo caption;
    EXPECT_EQ(caption.fontFamily, "Noto Sans");
    EXPECT_EQ(caption.rect, (SubtitleRect{0, 0.85f, 1, 0.15f}));
    // A height differing by 0.001 must still count as a different rectangle.
    EXPECT_NE(caption.rect, (SubtitleRect{0, 0.85f, 1, 0.151f}));
}

std::shared_ptr<LayerComposeInfo> layer(const char* id, int z, bool visible, bool withFrame)
{
    auto info = std::make_shared<LayerComposeInfo>();
    info->snapshot.layerId = id;
    info->snapshot.zIndex = z;
    info->snapshot.isVisible = visible;
    if (withFrame)
        info->frame = GPUFrame::createRenderTarget(4, 4);
    return info;
}

TEST(ExternalLayerFrameProvider, SelectsVisibleLayersWithPicturesInStableZOrder)
{
    const std::vector<std::shared_ptr<LayerComposeInfo>> layers = {
        layer("top", 3, true, true),     layer("hidden", 0, false, true),
        layer("first", 1, true, true),   layer("no picture", 1, true, false),
        layer("second", 1, true, true),
    };
    ExternalLayerFrameProvider provider(layers);
    const QList<LayerFrame> frames = provider.getLayerFrames(12345);
    QStringList order;
    for (const LayerFrame& f : frames) {
        order << f.snapshot.layerId;
        EXPECT_NE(f.frame, nullptr);
    }
    // The two layers at z 1 keep their list order, and "top" at z 3 moves from first to last.
    EXPECT_EQ(order, (QStringList{"first", "second", "top"}));
    // The drawing list borrows the layer's own frame instead of making another, so the layer must
    // outlive it.
    EXPECT_EQ(frames[0].frame, layers[2]->frame.get());

    // The mouse list is not filtered: hidden and pictureless layers count too, and "top" stays
    // first despite its z of 3.
    const auto& sources = provider.getVideoSourcesForMouse();
    ASSERT_EQ(sources.size(), 5u);
    EXPECT_TRUE(sources[0]->layerId.isEmpty());
    EXPECT_EQ(sources[0]->snapshot.layerId, "top");
    EXPECT_EQ(sources[4]->snapshot.zIndex, 1);

    const std::vector<std::shared_ptr<LayerComposeInfo>> none;
    EXPECT_TRUE(ExternalLayerFrameProvider(none).getLayerFrames(0).isEmpty());
}

} // namespace
