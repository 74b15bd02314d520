// The compositor's contract, held by both back ends.
#include "GlDriverPin.h"
#include "TestPictures.h"

#include "compose/CpuShading.h"
#include "compose/CursorImagePaths.h"
#include "compose/GPUClickEffectInfo.h"
#include "compose/GPUCompositor.h"
#include "compose/GPUCompositorCPU.h"
#include "compose/GPUFrame.h"
#include "compose/GPULayerInfo.h"
#include "compose/GPUMouseInfo.h"
#include "compose/GPUSubtitleInfo.h"
#include "compose/UniformBuilder.h"
#include "compose/gl/GLRendererProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

using Backend = GPUCompositor::Backend;

// Each TEST_P of this fixture runs once per back end in the INSTANTIATE_TEST_SUITE_P list near the
// end, so the values expected here have to hold on the processor and in OpenGL alike.
class Compositor : public ::testing::TestWithParam<Backend>
{
protected:
    // Checks with EXPECT because ASSERT cannot be used in a function that returns a value. After a
    // failed initialize the test therefore goes on and may report further failures.
    std::unique_ptr<GPUCompositor> make(QSize size = QSize(320, 180))
    {
        auto c = GPUCompositor::create(GetParam());
        EXPECT_TRUE(c->initialize(size));
        pinLoadedGlDrivers();
        return c;
    }
    static QImage download(GPUCompositor& c, GPUFrame* frame)
    {
        QImage image;
        EXPECT_TRUE(c.downloadFrameToQImage(frame, image));
        return image;
    }
    // The returned frame belongs to the compositor: callers keep it as a plain pointer and do not
    // delete it. A later frame may come back in the same object, as LifecycleAndResize expects.
    static GPUFrame* solidFrame(GPUCompositor& c, float r, float g, float b)
    {
        c.beginFrame(r, g, b, 1);
        return c.endFrame();
    }
};

TEST_P(Compositor, LifecycleAndResize)
{
    auto c = GPUCompositor::create(GetParam());
    // Before initialize, calls have to fail softly: the size is (-1, -1), resize returns false and
    // frames come back as null.
    EXPECT_FALSE(c->isInitialized());
    EXPECT_EQ(c->outputSize(), QSize(-1, -1));
    EXPECT_FALSE(c->resize(QSize(64, 64)));
    EXPECT_EQ(c->endFrame(), nullptr);
    EXPECT_EQ(c->createFrameFromImage(QImage(4, 4, QImage::Format_ARGB32)), nullptr);
    ASSERT_TRUE(c->initialize(QSize(320, 180)));
    // A second initialize reports success but changes nothing; a new size is taken through resize.
    EXPECT_TRUE(c->initialize(QSize(640, 360)));
    EXPECT_EQ(c->outputSize(), QSize(320, 180));
    EXPECT_FALSE(c->isDeviceLost());

    GPUFrame* first = solidFrame(*c, 1, 0, 0);
    EXPECT_TRUE(c->resize(QSize(320, 180)));
    // Resizing to the current size keeps the outputs, so the next frame comes back in the same
    // GPUFrame object.
    EXPECT_EQ(solidFrame(*c, 1, 0, 0), first);

    EXPECT_TRUE(c->initSubtitleRenderer(QString()));
    // A real size change drops the subtitle renderer, so initSubtitleRenderer has to be called
    // again before captions are drawn. The output of the old size must stay readable, because a
    // consumer may still be using it.
    EXPECT_TRUE(c->resize(QSize(160, 90)));
    EXPECT_FALSE(c->hasSubtitleRenderer());
    EXPECT_TRUE(first->isValid()); // kept through one size change
    EXPECT_EQ(download(*c, first).pixel(0, 0), qRgb(255, 0, 0));
    GPUFrame* small = solidFrame(*c, 0, 0, 1);
    EXPECT_EQ(small->width, 160);
    EXPECT_EQ(download(*c, small).pixel(159, 89), qRgb(0, 0, 255));
}

TEST_P(Compositor, HeldOutputIsNeverDrawnIntoAgain)
{
    auto c = make();
    GPUFrame* red = solidFrame(*c, 1, 0, 0);
    // A consumer keeps the picture by its own reference to the buffer.
    auto kept = GPUFrame::createFromPixelBuffer(red->pixelBuffer, red->width, red->height);
    // The extra reference held by kept marks the red buffer as in use, so this frame has to go to
    // another buffer; otherwise the kept picture would turn green.
    GPUFrame* green = solidFrame(*c, 0, 1, 0);
    EXPECT_NE(green->pixelBuffer, kept->pixelBuffer);
    EXPECT_EQ(download(*c, kept.get()).pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(download(*c, green).pixel(10, 10), qRgb(0, 255, 0));
    // Drops the test's reference to the red picture. green is a plain pointer and holds no
    // reference, so its buffer is free to take the blue frame.
    kept.reset();
    // Once let go, the output is reused.
    EXPECT_EQ(solidFrame(*c, 0, 0, 1)->pixelBuffer, green->pixelBuffer);
}

TEST_P(Compositor, DrawingOutsideTheFrameDoesNothing)
{
    auto c = make();
    GPUFrame* out = solidFrame(*c, 0, 0, 0);
    auto source = c->createFrameFromImage(QImage(8, 8, QImage::Format_ARGB32));
    GPULayerInfo layer;
    layer.frame = source.get();
    layer.rect = QRectF(0, 0, 1, 1);
    // endFrame has already been called, so no frame is open and both draws must be ignored. Pixel
    // (160, 90) is the centre of the canvas, where the full-size layer and the pointer at (0.5,
    // 0.5) would land.
    c->composeLayer(layer);
    c->renderMouse(GPUMouseInfo{0.5f, 0.5f, 2, false, true, true, 0});
    EXPECT_EQ(download(*c, out).pixel(160, 90), qRgb(0, 0, 0));

    // A click effect changes no pixel.
    c->beginFrame(0.2f, 0.3f, 0.4f, 1);
    const QImage before = download(*c, c->endFrame());
    c->beginFrame(0.2f, 0.3f, 0.4f, 1);
    c->renderClickEffect(GPUClickEffectInfo{0.5f, 0.5f, 0.3f, 1});
    EXPECT_EQ(download(*c, c->endFrame()), before);
}

TEST_P(Compositor, CropTargetTakesTheRectangleSize)
{
    auto c = make();
    PixelBufferRef buffer = TestPictures::make(PixelBuffer::Format::BGRA8, 1920, 1080);
    auto source = GPUFrame::createFromPixelBuffer(buffer.get(), 1920, 1080);
    // A QRect built from two points includes both corners. From x = 10 to x = 5 the width is 5 -
    // 10 + 1 = -4, and such an invalid rectangle must give null instead of a frame.
    EXPECT_EQ(c->cropFrame(source.get(), QSize(1920, 1080), QRect(QPoint(10, 0), QPoint(5, 10))), nullptr);
    // From 100 to 1099 is 1000 columns and from 50 to 649 is 600 rows, because both end points
    // count.
    GPUFrame* crop = c->cropFrame(source.get(), QSize(1920, 1080), QRect(QPoint(100, 50), QPoint(1099, 649)));
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(QSize(crop->width, crop->height), QSize(1000, 600));
    const QImage image = download(*c, crop);
    // Pixel p of the crop is source pixel (100 + p.x, 50 + p.y), so (999, 599) has to show (1099,
    // 649). Checking two opposite corners and the middle catches a shift as well as a wrong scale.
    for (const QPoint p : {QPoint(0, 0), QPoint(500, 300), QPoint(999, 599)}) {
        const TestPictures::Rgb want = TestPictures::patternAt(100 + p.x(), 50 + p.y(), 1920, 1080);
        const QRgb got = image.pixel(p);
        EXPECT_NEAR(qRed(got), want.r, 2) << p.x();
        EXPECT_NEAR(qGreen(got), want.g, 2) << p.x();
        EXPECT_NEAR(qBlue(got), want.b, 2) << p.x();
    }
    // A crop of another size is drawn at its own size, not scaled into the first one.
    GPUFrame* whole = c->cropFrame(source.get(), QSize(1920, 1080), QRect(0, 0, 1920, 1080));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(QSize(whole->width, whole->height), QSize(1920, 1080));
    EXPECT_TRUE(crop->isValid());
    // This pixel lies outside the first 1000 x 600 crop, so reading it also shows that a larger
    // target is in use. The pattern is bright in red and green at its far corner.
    const QRgb corner = download(*c, whole).pixel(1919, 1079);
    EXPECT_GT(qRed(corner), 250);
    EXPECT_GT(qGreen(corner), 250);
    // Asking for the same size again returns the same target object, so the earlier result is not
    // kept as a separate frame.
    EXPECT_EQ(c->cropFrame(source.get(), QSize(1920, 1080), QRect(0, 0, 1920, 1080)), whole);
}

TEST_P(Compositor, FramesFromImagesAndDecoders)
{
    auto c = make();
    QImage image(32, 16, QImage::Format_ARGB32);
    image.fill(qRgb(10, 20, 30));
    auto frame = c->createFrameFromImage(image);
    ASSERT_TRUE(frame);
    QImage wrong(16, 16, QImage::Format_ARGB32);
    wrong.fill(Qt::white);
    // The frame is 32 x 16. An image of another size must be refused and leave the old pixels in
    // place.
    EXPECT_FALSE(c->updateFrameFromImage(frame.get(), wrong));
    EXPECT_EQ(download(*c, frame.get()).pixel(5, 5), qRgb(10, 20, 30));
    image.fill(qRgb(40, 50, 60));
    EXPECT_TRUE(c->updateFrameFromImage(frame.get(), image));
    EXPECT_EQ(download(*c, frame.get()).pixel(31, 15), qRgb(40, 50, 60));

    AVFrame* decoded = av_frame_alloc();
    EXPECT_EQ(c->createFrameFromHWFrame(decoded, 16, 16), nullptr);
    PixelBufferRef buffer = TestPictures::make(PixelBuffer::Format::NV12VideoRange, 64, 64);
    // The pixel buffer travels in data[3] of the AVFrame as a borrowed pointer; with that field
    // empty, the call above gave null. The wrapping frame shares the buffer instead of copying it
    // and takes a reference of its own, which makes two with the one held by buffer.
    decoded->data[3] = reinterpret_cast<uint8_t*>(buffer.get());
    auto wrapped = c->createFrameFromHWFrame(decoded, 64, 60);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->pixelBuffer, buffer.get());
    EXPECT_EQ(buffer->referenceCount(), 2);
    decoded->data[3] = nullptr;
    av_frame_free(&decoded);
}

TEST_P(Compositor, CursorSetFallsBackToTheArrow)
{
    auto c = make();
    const QString dir = qEnvironmentVariable("KORVANTA_SOURCE_DIR") + "/core/resources/mouse/000/";
    CursorImagePaths paths;
    paths.cursorStyleId = "000";
    // An arrow is the minimum: without its path the set is refused and no custom cursor is in
    // place. Once the arrow loads, another file that is missing does not make the set fail.
    EXPECT_FALSE(c->setCursorImagesFromPaths(paths));
    EXPECT_FALSE(c->hasCustomCursor());
    paths.arrowPath = dir + "Arrow.png";
    paths.helpPath = paths.arrowPath;
    paths.waitPath = dir + "Missing.png";
    ASSERT_TRUE(c->setCursorImagesFromPaths(paths));
    EXPECT_TRUE(c->hasCustomCursor());
    // Each call draws on a fresh black frame at the same place, so a difference between two
    // results can come only from the kind.
    auto draw = [&](quint8 kind) {
        c->beginFrame(0, 0, 0, 1);
        c->setCursorBaseScale(3);
        c->renderMouse(GPUMouseInfo{0.4f, 0.3f, 1, false, true, true, kind});
        return download(*c, c->endFrame());
    };
    const QImage arrow = draw(0);
    EXPECT_EQ(draw(13), arrow); // help shares the arrow's file
    EXPECT_EQ(draw(3), arrow);  // wait failed to load
    EXPECT_EQ(draw(15), arrow); // no such kind
    // 72 px high (base 3 x 20 x 1.2), top-left corner on the position.
    int top = 180, bottom = -1;
    for (int y = 0; y < 180; ++y) {
        for (int x = 0; x < 320; ++x) {
            // The background is opaque black, so red above zero is what picks out the cursor.
            // Black parts of the cursor are not counted, and the height found may therefore be
            // less than 72.
            if (qAlpha(arrow.pixel(x, y)) && qRed(arrow.pixel(x, y)) > 0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // The pointer was placed at 0.3 of the canvas height, and 0.3 * 180 = 54.
    EXPECT_GE(top, 54);
    EXPECT_LE(bottom, 54 + 72);
    EXPECT_GT(bottom - top, 40);
}

TEST_P(Compositor, CaptionBoxLandsOnItsPixels)
{
    auto c = make(QSize(1920, 1080));
    // Measuring needs the font set up by initSubtitleRenderer. Before that, and for empty text
    // after it, the size is zero.
    EXPECT_EQ(c->measureSubtitleTextSize("text", "Noto Sans", 48, false, false, 500), QSizeF(0, 0));
    ASSERT_TRUE(c->initSubtitleRenderer("/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"));
    EXPECT_EQ(c->measureSubtitleTextSize("", "Noto Sans", 48, false, false, 500), QSizeF(0, 0));
    const QSizeF one = c->measureSubtitleTextSize("word", "Noto Sans", 48, false, false, 2000);
    // With a limit of 200 px the four words, each over 50 px wide, no longer fit on one line, and
    // the height has to grow beyond two lines.
    const QSizeF wrapped = c->measureSubtitleTextSize("word word word word", "Noto Sans", 48, false, false, 200);
    EXPECT_GT(one.width(), 50);
    EXPECT_GT(wrapped.height(), 2 * one.height());

    GPUSubtitleInfo caption;
    // A small dot keeps the text away from the sampled corners and edges, so the colour found
    // there is that of the box alone.
    caption.text = ".";
    caption.fontSize = 10;
    caption.outlineWidth = 0;
    caption.rect = SubtitleRect{0.25f, 0.8f, 0.5f, 0.1f};
    caption.showBackground = true;
    caption.backgroundColor = {0, 0, 1, 1};
    c->beginFrame(1, 1, 1, 1);
    c->renderSubtitle(caption);
    const QImage image = download(*c, c->endFrame());
    // Box from (480, 864) to (1440, 972).
    EXPECT_EQ(image.pixel(486, 870), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(1434, 966), qRgb(0, 0, 255));
    // The remaining samples lie 2 px beyond the left, right, top and bottom edges, so a box that
    // is a few pixels too large fails.
    EXPECT_EQ(image.pixel(478, 900), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1442, 900), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(900, 862), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(900, 974), qRgb(255, 255, 255));
}

// A box of the measured size plus padding (as the caption layout makes it) shows every line of
// the text, a line feed starting a new line.
TEST_P(Compositor, CaptionOfMeasuredSizeShowsEveryLine)
{
    auto c = make(QSize(640, 360));
    ASSERT_TRUE(c->initSubtitleRenderer("/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"));
    const QSizeF one = c->measureSubtitleTextSize("Top", "Noto Sans", 20, true, false, 300);
    const QSizeF two = c->measureSubtitleTextSize("Top\nBottom", "Noto Sans", 20, true, false, 300);
    EXPECT_DOUBLE_EQ(two.height(), 2 * one.height());
    GPUSubtitleInfo caption;
    caption.text = "Top\nBottom";
    caption.fontSize = 20;
    caption.bold = true;
    caption.outlineWidth = 0;
    caption.showBackground = true;
    caption.backgroundColor = {0, 0, 1, 1};
    const float pad = caption.backgroundPadding;
    // The rectangle is in fractions of the canvas. The box starts at pixel (100, 100), and pad is
    // added twice because there is padding on both sides.
    caption.rect = SubtitleRect{100 / 640.f, 100 / 360.f, float((two.width() + 2 * pad) / 640),
                                float((two.height() + 2 * pad) / 360)};
    c->beginFrame(0, 0, 0, 1);
    c->renderSubtitle(caption);
    const QImage image = download(*c, c->endFrame());
    // Counts the rows that have at least one pixel of high red. The box is pure blue with red 0,
    // so such a row must hold text; leaving the inner loop at the first hit counts a row once.
    const auto whiteRows = [&](double top, double bottom) {
        int rows = 0;
        for (int y = int(top); y < int(bottom); ++y)
            for (int x = 100; x < 100 + int(two.width() + 2 * pad); ++x)
                if (qRed(image.pixel(x, y)) > 200) {
                    ++rows;
                    break;
                }
        return rows;
    };
    // The first line begins below the padding, the second one line height further down. Text that
    // is cut off or kept on one line would leave the second band without enough rows.
    const double textTop = 100 + pad;
    EXPECT_GT(whiteRows(textTop, textTop + one.height()), 5) << "first line";
    EXPECT_GT(whiteRows(textTop + one.height(), textTop + 2 * one.height()), 5) << "second line";
}

TEST_P(Compositor, YuvForTheEncoderIsLimitedRangeBt709)
{
    auto c = make(QSize(64, 32));
    c->beginFrame(1, 0, 0, 1);
    GPUFrame* red = c->endFrame();
    PixelBufferRef yuv = PixelBufferRef::adopt(PixelBuffer::create(PixelBuffer::Format::I420, 64, 32));
    ASSERT_TRUE(c->convertFrameToYUV420(red, yuv.get()));
    // Pure red in limited-range BT.709: Y = 16 + 219 * 0.2126 = 62.6, Cb = 128 - 224 * 0.2126 /
    // 1.8556 = 102.3 and Cr = 128 + 224 * 0.7874 / 1.5748 = 240. Full-range output would give 54
    // for Y.
    EXPECT_EQ(yuv->planeData(0)[0], 63);
    EXPECT_EQ(yuv->planeData(1)[0], 102);
    EXPECT_EQ(yuv->planeData(2)[0], 240);
    // The size fits, but the chroma is interleaved instead of in two planes, so the conversion
    // must refuse the buffer.
    PixelBufferRef nv12 = PixelBufferRef::adopt(PixelBuffer::create(PixelBuffer::Format::NV12VideoRange, 64, 32));
    EXPECT_FALSE(c->convertFrameToYUV420(red, nv12.get()));
}

// YUV pictures are drawn from their BGRA conversion, made four chroma columns at a time with the
// rest one by one: every column of a picture shown 1:1 holds the conversion of its own texel.
TEST_P(Compositor, YuvPicturesConvertEveryColumn)
{
    constexpr int kWidth = 44, kHeight = 8; // 22 chroma columns: five groups of four and two more
    PixelBufferRef buffer = PixelBufferRef::adopt(
        PixelBuffer::create(PixelBuffer::Format::NV12VideoRange, kWidth, kHeight));
    // Luma rises by 4 per column, about 4.7 levels of output, so a pixel taken from the
    // neighbouring column exceeds the tolerance of 1. The highest value is 20 + 4 * 43 + 7 = 199,
    // which fits in eight bits.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            buffer->planeData(0)[y * buffer->planeStride(0) + x] = std::uint8_t(20 + 4 * x + y);
    // Chroma is the same everywhere, stored as interleaved Cb and Cr, so the way it is
    // interpolated between columns cannot affect the result.
    for (int y = 0; y < kHeight / 2; ++y) {
        for (int x = 0; x < kWidth / 2; ++x) {
            buffer->planeData(1)[y * buffer->planeStride(1) + 2 * x] = 90;
            buffer->planeData(1)[y * buffer->planeStride(1) + 2 * x + 1] = 170;
        }
    }
    auto frame = GPUFrame::createFromPixelBuffer(buffer.get(), kWidth, kHeight);
    auto c = make(QSize(kWidth, kHeight));
    c->beginFrame(0, 0, 0, 1);
    c->copyFrame(frame.get());
    const QImage image = download(*c, c->endFrame());
    // Limited-range BT.709.
    const double cb = (90 - 128) / 224.0, cr = (170 - 128) / 224.0;
    int largest = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double luma = (20 + 4 * x + y - 16) / 219.0;
            // At (0, 0) luma is 4 / 219 = 0.018, cb is -0.170 and cr is 0.1875. Red becomes 0.314,
            // or level 80, while green (-0.038) and blue (-0.296) fall below zero and are clamped
            // to 0 before the comparison.
            const double rgb[3] = {luma + 1.5748 * cr, luma - 0.1873 * cb - 0.4681 * cr, luma + 1.8556 * cb};
            const QRgb pixel = image.pixel(x, y);
            const int got[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
            for (int i = 0; i < 3; ++i)
                largest = std::max(largest, std::abs(got[i] - int(std::lround(std::clamp(rgb[i], 0.0, 1.0) * 255))));
        }
    }
    EXPECT_LE(largest, 1);
}

// A zoomed layer with a directional or a radial blur, over rect.
struct ZoomBlur {
    float zoom;
    QPointF centre;
    QPointF motion;
    // In the cases of this file at most one of the two is above zero; motion gives the direction
    // for motionBlur.
    float motionBlur, radialBlur;

    // The frame pointer is stored as it is and not read here, so null will do when just the
    // uniforms are wanted, as in BlurTapsInsideOnlyWhenEveryTapIs.
    GPULayerInfo layer(GPUFrame* frame, QRectF rect) const
    {
        GPULayerInfo l;
        l.frame = frame;
        l.rect = rect;
        l.zoomFactor = zoom;
        l.zoomCenter = centre;
        l.motionBlurDir = motion;
        l.motionBlurAmount = motionBlur;
        l.blurAmount = radialBlur;
        return l;
    }
};

// A YUV layer has only the texels it can sample converted: zoomed, blurred, mirrored or cut to a
// region, it must still draw what the whole picture converted beforehand draws. Within a level:
// the processor draws an unblurred converted picture, known opaque, in fixed point; a texel left
// unconverted would be far off.
TEST_P(Compositor, YuvLayerConvertsEveryRowItSamples)
{
    PixelBufferRef nv12 = TestPictures::make(PixelBuffer::Format::NV12VideoRange, 640, 360, 368);
    PixelBufferRef bgra = PixelBufferRef::adopt(PixelBuffer::create(PixelBuffer::Format::BGRA8, 640, 368));
    auto yuvFrame = GPUFrame::createFromPixelBuffer(nv12.get(), 640, 360);
    const CpuShading::Source source = CpuShading::sourceOf(*yuvFrame);
    // Converts all 368 rows of the target, eight more than the 360 the frames show, so the
    // reference picture has no unconverted texel that a draw could reach.
    CpuShading::yuvToBgra(source, bgra->planeData(0), bgra->planeStride(0), QRect(0, 0, 640, 368));
    auto bgraFrame = GPUFrame::createFromPixelBuffer(bgra.get(), 640, 360);
    struct Case {
        const char* name;
        ZoomBlur zoom;
        QRectF region;
    };
    // Each entry gives zoom, centre, motion direction, motion blur and radial blur, then the
    // source region in fractions of the picture: {0, 0.5, 1, 0.5} is the lower half.
    const Case cases[] = {
        {"zoom 2 near the top", {2, {0.4, 0.2}, {}, 0, 0}, {}},
        {"zoom 2.5 near the bottom", {2.5f, {0.6, 0.85}, {}, 0, 0}, {}},
        {"zoom out", {0.8f, {0.5, 0.5}, {}, 0, 0}, {}},
        {"upward motion blur", {2, {0.5, 0.3}, {0.2, -0.98}, 1, 0}, {}},
        {"radial blur off centre", {1.8f, {0.3, 0.75}, {}, 0, 0.9f}, {}},
        {"lower half zoomed", {1.5f, {0.5, 0.6}, {}, 0, 0}, {0, 0.5, 1, 0.5}},
        {"right part zoomed, sideways blur", {1.7f, {0.3, 0.5}, {0.9, 0.3}, 0.8f, 0}, {0.4, 0.1, 0.5, 0.8}},
        {"zoom 2 at the left edge, radial blur", {2, {0.2, 0.5}, {}, 0, 1}, {}},
    };
    for (const Case& k : cases) {
        // A compositor of its own each time: no rows left over from another draw.
        auto draw = [&](GPUFrame* frame) {
            auto c = make();
            c->beginFrame(0, 0, 0, 1);
            GPULayerInfo layer = k.zoom.layer(frame, QRectF(0.05, 0.05, 0.9, 0.9));
            layer.sourceRegion = k.region;
            // Mirrors the cases centred left of 0.35, which are the off-centre radial blur, the
            // right part and the left edge. This covers mirroring without doubling the list.
            layer.mirrorHorizontal = k.zoom.centre.x() < 0.35;
            c->composeLayer(layer);
            return download(*c, c->endFrame());
        };
        const TestPictures::Difference d = TestPictures::compare(draw(yuvFrame.get()), draw(bgraFrame.get()), 1);
        EXPECT_EQ(d.pixels, 0) << k.name << ": largest difference " << d.largest << " first at "
                               << d.firstAt.toStdString();
    }
}

// A layer's shadow is not drawn under its opaque inside: every pixel the compositor takes for
// covered must come out opaque from the layer alone, and a zoom that samples outside the picture
// (clear pixels) must give no such inside.
TEST_P(Compositor, OpaqueInteriorIsPaintedOpaque)
{
    PixelBufferRef picture = TestPictures::make(PixelBuffer::Format::NV12VideoRange, 640, 360);
    auto frame = GPUFrame::createFromPixelBuffer(picture.get(), 640, 360);
    struct Case {
        const char* name;
        double cornerRadius;
        float zoom;
        QPointF centre;
        float motionBlur;
        QRectF region;
        bool covers;
    };
    // A zoom shows the centre plus and minus 0.5 / zoom of the picture. Zoom 2 at 0.5 samples 0.25
    // to 0.75 and stays inside; at 0.9 it samples 0.65 to 1.15 and passes the edge; zoom 0.9 at
    // 0.5 samples about -0.06 to 1.06 and passes both edges.
    const Case cases[] = {
        {"rounded corners", 0.3, 1, {0.5, 0.5}, 0, {}, true},
        {"zoom 2 at the centre", 0.1, 2, {0.5, 0.5}, 0, {}, true},
        {"zoom 2 with motion blur", 0.1, 2, {0.3, 0.6}, 0.8f, {}, true},
        {"zoom 2 in a region", 0.1, 2, {0.5, 0.5}, 0, {0, 0.5, 1, 0.5}, true},
        {"zoom 2 at 0.9 shows past the edge", 0.1, 2, {0.9, 0.5}, 0, {}, false},
        {"zoom 0.9 shows past every edge", 0.1, 0.9f, {0.5, 0.5}, 0, {}, false},
    };
    for (const Case& k : cases) {
        GPULayerInfo layer;
        layer.frame = frame.get();
        layer.rect = QRectF(0.1, 0.15, 0.8, 0.7);
        layer.cornerRadius = k.cornerRadius;
        // The layer is 256 x 126 px on the 320 x 180 canvas, a ratio of about 2.03. Dividing the
        // plain fractions, 0.8 / 0.7, would ignore the shape of the canvas.
        layer.cornerRectRatio = float(0.8 * 320 / (0.7 * 180));
        layer.zoomFactor = k.zoom;
        layer.zoomCenter = k.centre;
        layer.motionBlurDir = QPointF(0.6, 0.8);
        layer.motionBlurAmount = k.motionBlur;
        layer.sourceRegion = k.region;
        layer.mirrorHorizontal = true;
        const QRect inside = UniformBuilder::opaqueInterior(
            layer, UniformBuilder::forLayer(layer, *frame, picture->size()), true, QSize(320, 180));
        EXPECT_EQ(!inside.isEmpty(), k.covers) << k.name;
        auto c = make();
        // Cleared with alpha 0, so a pixel that the layer did not paint fully opaque shows it in
        // its alpha. An opaque clear colour would hide the fault.
        c->beginFrame(0, 0, 0, 0);
        c->composeLayer(layer);
        const QImage image = download(*c, c->endFrame());
        int clear = 0;
        // bottom and right of a QRect are inclusive, hence the <=. For an empty rectangle the
        // loops count nothing, and the check against covers decides that case.
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                clear += qAlpha(image.pixel(x, y)) != 255;
        EXPECT_EQ(clear, 0) << k.name;
    }
    // A turned or see-through layer, or one whose picture may carry alpha, covers nothing.
    GPULayerInfo layer;
    layer.frame = frame.get();
    layer.rect = QRectF(0.1, 0.1, 0.8, 0.8);
    // The uniforms are built once and not renewed below, so opaqueInterior has to take opacity and
    // rotation from the layer itself. The first check is the baseline: unturned, opaque and
    // without alpha, the layer does cover something.
    const TransformUniforms u = UniformBuilder::forLayer(layer, *frame, picture->size());
    EXPECT_FALSE(UniformBuilder::opaqueInterior(layer, u, true, QSize(320, 180)).isEmpty());
    EXPECT_TRUE(UniformBuilder::opaqueInterior(layer, u, false, QSize(320, 180)).isEmpty());
    layer.opacity = 0.99f;
    EXPECT_TRUE(UniformBuilder::opaqueInterior(layer, u, true, QSize(320, 180)).isEmpty());
    layer.opacity = 1;
    layer.rotation = 5;
    EXPECT_TRUE(UniformBuilder::opaqueInterior(layer, u, true, QSize(320, 180)).isEmpty());
}

// A YUV picture placed texel for pixel is converted straight into the target, and the clear
// colour is left out where it covers the whole target: the scene must come out as the one drawn
// through the layer program (an opacity of 0.999 takes that road), with the clear colour around
// a picture that covers only part, and with shadows, a camera, the pointer and a caption on top.
TEST_P(Compositor, PictureShownTexelForPixelMatchesTheLayerProgram)
{
    struct Case {
        const char* name;
        QSize canvas;
        PixelBuffer::Format format;
        QRect screen;  // pixels
        bool shadow;   // under the screen and the camera
        QRect camera;  // pixels; empty for none
        bool extras;   // pointer ring and caption
    };
    using F = PixelBuffer::Format;
    const Case cases[] = {
        {"whole canvas", {320, 180}, F::NV12VideoRange, {0, 0, 320, 180}, false, {}, false},
        {"part of the canvas", {320, 180}, F::NV12VideoRange, {40, 30, 200, 100}, false, {}, false},
        {"odd canvas, odd rows", {321, 181}, F::I420, {41, 31, 200, 101}, false, {}, false},
        {"odd width", {321, 181}, F::NV12VideoRange, {40, 30, 201, 100}, false, {}, false},
        {"lower right corner", {320, 180}, F::I420, {160, 90, 160, 90}, false, {}, false},
        {"shadow under a whole-canvas picture", {320, 180}, F::NV12VideoRange, {0, 0, 320, 180}, true, {}, false},
        // Not placed texel for pixel; its shadow lies all under the part it paints opaque.
        {"larger than the canvas", {320, 180}, F::NV12VideoRange, {-10, -10, 340, 200}, true, {}, false},
        {"everything on a whole canvas", {320, 180}, F::NV12VideoRange, {0, 0, 320, 180}, true, {236, 116, 64, 48}, true},
        {"everything on part of it", {320, 180}, F::I420, {20, 20, 240, 136}, true, {230, 110, 64, 48}, true},
    };
    // Turns a pixel rectangle into the canvas fractions a layer uses. Multiplied back by the
    // canvas size they have to land on whole pixels again, or the picture would not count as
    // placed texel for pixel.
    auto layerOf = [](GPUFrame* frame, const QRect& at, QSize canvas, bool shadow, float opacity) {
        GPULayerInfo layer;
        layer.frame = frame;
        layer.rect = QRectF(double(at.x()) / canvas.width(), double(at.y()) / canvas.height(),
                            double(at.width()) / canvas.width(), double(at.height()) / canvas.height());
        layer.opacity = opacity;
        layer.shadowEnabled = shadow;
        // An offset of zero keeps the shadow of a whole-canvas picture under it.
        layer.shadowOffsetX = at.width() == canvas.width() ? 0.f : 0.02f;
        layer.shadowOffsetY = at.width() == canvas.width() ? 0.f : 0.03f;
        layer.shadowBlur = at.width() == canvas.width() ? 0.f : 0.02f;
        return layer;
    };
    for (const Case& k : cases) {
        PixelBufferRef screen = TestPictures::make(k.format, k.screen.width(), k.screen.height());
        auto screenFrame = GPUFrame::createFromPixelBuffer(screen.get(), k.screen.width(), k.screen.height());
        PixelBufferRef camera = TestPictures::make(F::NV12VideoRange, 64, 48);
        auto cameraFrame = GPUFrame::createFromPixelBuffer(camera.get(), 64, 48);
        // afterOthers: first a few frames of another colour, so a target the compositor takes
        // again holds them; nothing of them may show.
        auto draw = [&](float opacity, bool afterOthers = false) {
            auto c = make(k.canvas);
            EXPECT_TRUE(c->initSubtitleRenderer("/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"));
            for (int i = 0; afterOthers && i < 4; ++i) {
                c->beginFrame(1, 0, 1, 1);
                c->endFrame();
            }
            c->beginFrame(0.2f, 0.3f, 0.4f, 1);
            c->composeLayer(layerOf(screenFrame.get(), k.screen, k.canvas, k.shadow, opacity));
            if (!k.camera.isEmpty())
                c->composeLayer(layerOf(cameraFrame.get(), k.camera, k.canvas, k.shadow, opacity));
            if (k.extras) {
                c->renderMouse(GPUMouseInfo{0.7f, 0.6f, 2, true, true, true, 0});
                GPUSubtitleInfo caption;
                caption.text = "Caption";
                caption.fontSize = 20;
                caption.rect = SubtitleRect{0.1f, 0.75f, 0.8f, 0.2f};
                c->renderSubtitle(caption);
            }
            return download(*c, c->endFrame());
        };
        // An opacity of 0.999 changes a channel by about a quarter of a level at most, so the
        // tolerance of 2 leaves room for rounding on the two roads but not for a wrong picture.
        const QImage straight = draw(1), programmed = draw(0.999f);
        const TestPictures::Difference d = TestPictures::compare(straight, programmed, 2);
        EXPECT_EQ(d.pixels, 0) << k.name << ": largest difference " << d.largest << " first at "
                               << d.firstAt.toStdString();
        // Both pictures take the same road with the same scene, so they must agree exactly; a
        // trace of the magenta frames would show up here.
        const TestPictures::Difference again = TestPictures::compare(straight, draw(1, true), 0);
        EXPECT_EQ(again.pixels, 0) << k.name << ", drawn over earlier frames: largest difference " << again.largest
                                   << " first at " << again.firstAt.toStdString();
        // The clear colour around the picture, the picture inside it.
        auto expectNear = [&](QPoint p, TestPictures::Rgb want) {
            const QRgb got = straight.pixel(p);
            EXPECT_NEAR(qRed(got), want.r, 3) << k.name << " at " << p.x() << ", " << p.y();
            EXPECT_NEAR(qGreen(got), want.g, 3) << k.name << " at " << p.x() << ", " << p.y();
            EXPECT_NEAR(qBlue(got), want.b, 3) << k.name << " at " << p.x() << ", " << p.y();
        };
        // The clear colour in eight bits: 0.2 * 255 = 51, 0.3 * 255 = 76.5 rounded to 77, and 0.4
        // * 255 = 102.
        const TestPictures::Rgb clear{51, 77, 102};
        if (k.screen.left() > 0 && !k.shadow)
            expectNear(QPoint(k.screen.left() - 1, k.screen.top()), clear);
        // right() is the last column of the picture, so the first one beyond it is right() + 1,
        // which must still be on the canvas. Cases with a shadow are left out because the shadow
        // could tint that pixel.
        if (k.screen.right() + 1 < k.canvas.width() && !k.shadow)
            expectNear(QPoint(k.screen.right() + 1, k.screen.bottom()), clear);
        // A picture may start off the canvas. For the one at (-10, -10) the visible part starts at
        // (0, 0), so the point checked is (3, 3) and its texel is (13, 13).
        const QPoint inside = k.screen.intersected(QRect(QPoint(0, 0), k.canvas)).topLeft() + QPoint(3, 3);
        const QPoint texel = inside - k.screen.topLeft();
        expectNear(inside, TestPictures::patternAt(texel.x(), texel.y(), k.screen.width(), k.screen.height()));
    }
}

// An encoder that wants only YUV ends the frame straight into I420: the same planes as the BGRA
// picture converted afterwards.
TEST_P(Compositor, FrameEndsStraightIntoYuv)
{
    PixelBufferRef picture = TestPictures::make(PixelBuffer::Format::NV12VideoRange, 640, 360);
    auto frame = GPUFrame::createFromPixelBuffer(picture.get(), 640, 360);
    auto c = make();
    // Leaves the frame open, so the caller decides whether it ends as a picture or straight in
    // YUV.
    auto draw = [&] {
        c->beginFrame(0.2f, 0.3f, 0.4f, 1);
        GPULayerInfo layer;
        layer.frame = frame.get();
        layer.rect = QRectF(0.1, 0.1, 0.7, 0.8);
        layer.cornerRadius = 0.2;
        layer.zoomFactor = 1.4f;
        c->composeLayer(layer);
    };
    auto i420 = [] { return PixelBufferRef::adopt(PixelBuffer::create(PixelBuffer::Format::I420, 320, 180)); };
    PixelBufferRef converted = i420(), direct = i420();
    draw();
    ASSERT_TRUE(c->convertFrameToYUV420(c->endFrame(), converted.get()));
    draw();
    // A buffer that cannot take the picture leaves the frame open.
    PixelBufferRef small = PixelBufferRef::adopt(PixelBuffer::create(PixelBuffer::Format::I420, 160, 90));
    PixelBufferRef nv12 = PixelBufferRef::adopt(PixelBuffer::create(PixelBuffer::Format::NV12VideoRange, 320, 180));
    // Wrong size, wrong format and null must be refused without ending the frame, which is what
    // lets the call with direct succeed on the same drawing.
    EXPECT_FALSE(c->endFrameToYUV420(small.get()));
    EXPECT_FALSE(c->endFrameToYUV420(nv12.get()));
    EXPECT_FALSE(c->endFrameToYUV420(nullptr));
    ASSERT_TRUE(c->endFrameToYUV420(direct.get()));
    EXPECT_FALSE(c->endFrameToYUV420(direct.get())) << "no frame is open any more";
    // Each buffer is read with its own stride, since rows may be padded differently. No difference
    // at all is allowed, on either back end.
    int largest = 0;
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < converted->planeHeight(p); ++y)
            for (int x = 0; x < converted->planeWidth(p); ++x)
                largest = std::max(largest, std::abs(converted->planeData(p)[y * converted->planeStride(p) + x]
                                                     - direct->planeData(p)[y * direct->planeStride(p) + x]));
    EXPECT_EQ(largest, 0);
}

// The GL layer program leaves out its per-tap test when every blur tap is known to fall inside the
// picture: whenever that is claimed, no tap of any sampled point may fall outside.
TEST(UniformBuilderTaps, BlurTapsInsideOnlyWhenEveryTapIs)
{
    const ZoomBlur cases[] = {
        {2, {0.5, 0.5}, {0.6, 0.8}, 0.5f, 0},   {2, {0.27, 0.5}, {1, 0}, 0.5f, 0},
        {2, {0.3, 0.7}, {0.6, -0.8}, 1, 0},     {1.5f, {0.5, 0.5}, {}, 0, 0.8f},
        {1.5f, {0.35, 0.5}, {}, 0, 1},          {1, {0.5, 0.5}, {0, 1}, 0.3f, 0},
        {0.9f, {0.5, 0.5}, {1, 0}, 0.4f, 0},    {3, {0.2, 0.8}, {}, 0, 1},
    };
    // Keeps the test from being empty. If blurTapsInside claimed nothing, no tap would be checked,
    // and if it claimed everything, the cases that do leave the picture would have been missed.
    // Between 1 and 7 of the 8 cases must be claimed.
    int claimed = 0;
    for (const ZoomBlur& k : cases) {
        const GPULayerInfo layer = k.layer(nullptr, QRectF(0, 0, 1, 1));
        GPUFrame frame;
        frame.width = 640;
        frame.height = 360;
        const TransformUniforms u = UniformBuilder::forLayer(layer, frame, QSize(640, 360));
        if (!UniformBuilder::blurTapsInside(u))
            continue;
        ++claimed;
        int outside = 0;
        // A grid of 65 x 65 points that includes the edges of the layer, because the taps of the
        // outermost points are the first to leave the picture.
        for (int i = 0; i <= 64; ++i) {
            for (int j = 0; j <= 64; ++j) {
                const double c[2] = {u.zoomCenter[0], u.zoomCenter[1]};
                // Maps a layer point to the source. Zoom 2 around x = 0.27 shows 0.02 to 0.52, and
                // a motion blur of 0.5 along x moves taps by up to 0.5 * 0.15 * 0.5 = 0.0375,
                // which reaches -0.0175. That case must not be claimed.
                const double s[2] = {c[0] + (i / 64.0 - 0.5) / u.zoomFactor, c[1] + (j / 64.0 - 0.5) / u.zoomFactor};
                if (s[0] < 0 || s[0] > 1 || s[1] < 0 || s[1] > 1)
                    continue; // not sampled at all
                for (int tap = 0; tap < 16; ++tap) {
                    const double tau = tap / 15.0 - 0.5;
                    // Motion blur takes precedence over radial blur. The radial form moves a tap
                    // along the line through the centre, by at most 5 percent of the point's
                    // distance from it at full strength.
                    double p[2];
                    for (int a = 0; a < 2; ++a)
                        p[a] = u.motionBlurAmount > 0.001f
                            ? s[a] + u.motionBlurDir[a] * u.motionBlurAmount * 0.15 * tau
                            : s[a] - (s[a] - c[a]) * u.blurAmount * 0.1 * tau;
                    outside += p[0] < 0 || p[0] > 1 || p[1] < 0 || p[1] > 1;
                }
            }
        }
        EXPECT_EQ(outside, 0) << "zoom " << k.zoom << " at " << k.centre.x() << ", " << k.centre.y();
    }
    EXPECT_GT(claimed, 0);
    EXPECT_LT(claimed, int(std::size(cases)));
}

TEST(CompositorBackends, YuvOfAComposedPictureAgrees)
{
    // The GL conversion writes four columns at a time: a width of 4k + 2 ends half-way in one.
    for (const QSize size : {QSize(320, 180), QSize(318, 178)}) {
        PixelBufferRef pattern = TestPictures::make(PixelBuffer::Format::BGRA8, size.width(), size.height());
        auto source = GPUFrame::createFromPixelBuffer(pattern.get(), size.width(), size.height());
        // Index 0 holds the processor's planes and index 1 those of OpenGL. The test owns them, so
        // they can be compared after both compositors are gone.
        PixelBufferRef planes[2];
        int i = 0;
        for (Backend backend : {Backend::Cpu, Backend::OpenGL}) {
            auto c = GPUCompositor::create(backend);
            ASSERT_TRUE(c->initialize(size));
            pinLoadedGlDrivers();
            c->beginFrame(0, 0, 0, 1);
            c->copyFrame(source.get());
            planes[i] = PixelBufferRef::adopt(PixelBuffer::create(PixelBuffer::Format::I420, size.width(), size.height()));
            ASSERT_TRUE(c->convertFrameToYUV420(c->endFrame(), planes[i].get()));
            ++i;
        }
        int largest = 0;
        for (int p = 0; p < 3; ++p) {
            for (int y = 0; y < planes[0]->planeHeight(p); ++y) {
                for (int x = 0; x < planes[0]->planeWidth(p); ++x) {
                    const int a = planes[0]->planeData(p)[y * planes[0]->planeStride(p) + x];
                    const int b = planes[1]->planeData(p)[y * planes[1]->planeStride(p) + x];
                    largest = std::max(largest, std::abs(a - b));
                }
            }
        }
        EXPECT_LE(largest, 1) << size.width() << "x" << size.height();
    }
}

TEST(CompositorBackends, GlCompositorsOnSeveralThreadsKeepTheirOwnPictures)
{
    // The preview and an export each drive a compositor from their own thread.
    std::atomic<int> wrong{0};
    // Creates, uses and destroys its compositor on one thread. Red tells the threads apart, 255
    // against 51, and green rises by 12.75 levels per frame, so a picture from the other thread or
    // from an earlier frame counts as wrong.
    auto work = [&](float red) {
        auto c = GPUCompositor::create(Backend::OpenGL);
        if (!c->initialize(QSize(64, 64))) {
            ++wrong;
            return;
        }
        for (int i = 0; i < 20; ++i) {
            c->beginFrame(red, float(i) / 20.f, 0, 1);
            QImage image;
            if (!c->downloadFrameToQImage(c->endFrame(), image)
                || std::abs(qRed(image.pixel(5, 5)) - qRound(red * 255)) > 1
                || std::abs(qGreen(image.pixel(5, 5)) - qRound(float(i) / 20.f * 255)) > 1)
                ++wrong;
        }
    };
    std::thread a(work, 1.f);
    std::thread b(work, 0.2f);
    a.join();
    b.join();
    pinLoadedGlDrivers();
    EXPECT_EQ(wrong.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, Compositor, ::testing::Values(Backend::Cpu, Backend::OpenGL),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             // Becomes the suffix of the test names, which may hold letters,
                             // digits and underscores.
                             return std::string(info.param == Backend::Cpu ? "Cpu" : "OpenGL");
                         });

} // namespace

// Where OpenGL is Mesa's rasteriser on the processor, the GPU pipeline is drawn by the
// processor's compositor; on a real GPU by OpenGL.
TEST(GPUPipeline, DrawsOnTheProcessorWhereOpenGLDoes)
{
    const QByteArray renderer = GLRendererProbe::rendererName();
    ASSERT_FALSE(renderer.isEmpty());
    // Backend::Gpu leaves the choice to create, unlike Cpu and OpenGL. The cast tells which class
    // came back, and that has to agree with what the probe says about the renderer.
    std::unique_ptr<GPUCompositor> pipeline = GPUCompositor::create(Backend::Gpu);
    const bool onProcessor = dynamic_cast<GPUCompositorCPU*>(pipeline.get()) != nullptr;
    EXPECT_EQ(onProcessor, GLRendererProbe::isSoftwareRasteriser(renderer)) << renderer.constData();
    EXPECT_TRUE(pipeline->initialize(QSize(64, 32)));
    // The strict back ends stay what they say.
    EXPECT_EQ(dynamic_cast<GPUCompositorCPU*>(GPUCompositor::create(Backend::OpenGL).get()), nullptr);
    EXPECT_NE(dynamic_cast<GPUCompositorCPU*>(GPUCompositor::create(Backend::Cpu).get()), nullptr);
}
