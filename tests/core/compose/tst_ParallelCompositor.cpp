// Export frames drawn side by side on several compositors come out as one compositor draws
// them, in the order they were submitted, even when the caller lets go of its pictures at once.
#include "GlDriverPin.h"
#include "TestPictures.h"

#include "compose/GPUFrame.h"
#include "compose/GPULayerInfo.h"
#include "compose/ParallelCompositor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <vector>

namespace {

using Backend = GPUCompositor::Backend;

constexpr int kWidth = 320;
constexpr int kHeight = 180;

// Frame i: its own clear colour and a picture placed and sized by i.
void drawScene(GPUCompositor& c, int i, GPUFrame* picture)
{
    c.beginFrame(0.1f * float(i % 5), 0.2f, 1.0f - 0.1f * float(i % 7), 1.0f);
    GPULayerInfo layer;
    layer.frame = picture;
    layer.rect = QRectF(0.05 * (i % 4), 0.1, 0.5 + 0.05 * (i % 3), 0.6);
    layer.cornerRadius = 0.1 * (i % 2);
    layer.opacity = i % 3 ? 1.0f : 0.7f;
    c.composeLayer(layer);
}

PixelBufferRef yuvBuffer()
{
    return PixelBufferRef::adopt(PixelBuffer::create(PixelBuffer::Format::I420, kWidth, kHeight));
}

// The largest difference between two I420 pictures over all planes.
int largestDifference(const PixelBuffer& a, const PixelBuffer& b)
{
    int largest = 0;
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < a.planeHeight(plane); ++y)
            for (int x = 0; x < a.planeWidth(plane); ++x)
                largest = std::max(largest, std::abs(int(a.planeData(plane)[y * a.planeStride(plane) + x])
                                                     - int(b.planeData(plane)[y * b.planeStride(plane) + x])));
    return largest;
}

class ParallelCompositorTest : public ::testing::TestWithParam<Backend>
{
};

TEST_P(ParallelCompositorTest, FramesMatchOneCompositorInOrder)
{
    auto single = GPUCompositor::create(GetParam());
    ASSERT_TRUE(single->initialize(QSize(kWidth, kHeight)));
    ParallelCompositor parallel(GetParam(), 3);
    EXPECT_EQ(parallel.count(), 3);
    ASSERT_TRUE(parallel.initialize(QSize(kWidth, kHeight)));
    pinLoadedGlDrivers();
    EXPECT_EQ(parallel.outputSize(), QSize(kWidth, kHeight));

    constexpr int kFrames = 8;
    std::vector<PixelBufferRef> expected;
    std::vector<PixelBufferRef> drawn;
    std::vector<std::shared_future<bool>> ready;
    for (int i = 0; i < kFrames; ++i) {
        const bool nv12 = i % 2;
        PixelBufferRef source = TestPictures::make(nv12 ? PixelBuffer::Format::NV12VideoRange : PixelBuffer::Format::I420,
                                                   160 + 16 * i, 90 + 8 * i);
        ASSERT_TRUE(source);
        {
            std::unique_ptr<GPUFrame> picture = GPUFrame::createFromPixelBuffer(source.get(), source->width(),
                                                                                source->height());
            drawScene(*single, i, picture.get());
            GPUFrame* out = single->endFrame();
            ASSERT_NE(out, nullptr);
            expected.push_back(yuvBuffer());
            ASSERT_TRUE(single->convertFrameToYUV420(out, expected.back().get()));
        }
        {
            // The picture and its frame go right after the submit: the recording holds them.
            std::unique_ptr<GPUFrame> picture = GPUFrame::createFromPixelBuffer(source.get(), source->width(),
                                                                                source->height());
            source.reset();
            drawScene(parallel, i, picture.get());
            drawn.push_back(yuvBuffer());
            ready.push_back(parallel.submitYuvFrame(drawn.back()));
        }
    }
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_TRUE(ready[i].get()) << i;
        EXPECT_LE(largestDifference(*expected[i], *drawn[i]), 1) << "frame " << i;
    }

    // Without a frame begun there is nothing to submit; endFrame draws as one compositor does.
    EXPECT_FALSE(parallel.submitYuvFrame(yuvBuffer()).get());
    parallel.beginFrame(0, 1, 0, 1);
    GPUFrame* green = parallel.endFrame();
    ASSERT_NE(green, nullptr);
    QImage image;
    ASSERT_TRUE(parallel.downloadFrameToQImage(green, image));
    EXPECT_EQ(qGreen(image.pixel(kWidth / 2, kHeight / 2)), 255);
    EXPECT_EQ(qRed(image.pixel(kWidth / 2, kHeight / 2)), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, ParallelCompositorTest, ::testing::Values(Backend::Cpu, Backend::OpenGL),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return std::string(info.param == Backend::Cpu ? "Cpu" : "OpenGL");
                         });

} // namespace
