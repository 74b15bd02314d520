// Golden scenes: the GL compositor (Mesa llvmpipe under Xvfb here) must draw what the CPU
// compositor draws, within 2 levels per channel. The goldens come from the CPU compositor.
#include "GlDriverPin.h"
#include "TestPictures.h"

#include "compose/CursorImagePaths.h"
#include "compose/GPUCompositor.h"
#include "compose/GPUFrame.h"
#include "compose/GPULayerInfo.h"
#include "compose/GPUMouseInfo.h"
#include "compose/GPUSubtitleInfo.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The pictures the scenes draw from, built once and shared by both backends, so a difference can't
// come from the input.
struct Sources {
    std::unique_ptr<GPUFrame> bgra, nv12, nv12Full601, i420, tall, small;

    Sources()
    {
        auto frame = [](PixelBuffer::Format format, int w, int h, int bufferH = 0, bool bt601 = false) {
            PixelBufferRef buffer = TestPictures::make(format, w, h, bufferH, bt601);
            auto f = GPUFrame::createFromPixelBuffer(buffer.get(), w, h);
            // The frame must name the matrix that make() converted with, or the way back to RGB
            // gives other colours than the pattern's.
            f->yuvMatrix = bt601 ? GPUFrame::YuvMatrix::BT601 : GPUFrame::YuvMatrix::BT709;
            return f;
        };
        bgra = frame(PixelBuffer::Format::BGRA8, 640, 360);
        nv12 = frame(PixelBuffer::Format::NV12VideoRange, 640, 360);
        nv12Full601 = frame(PixelBuffer::Format::NV12FullRange, 640, 360, 0, true);
        i420 = frame(PixelBuffer::Format::I420, 640, 360);
        // The buffer has 8 magenta rows below the 1080 the frame declares, so reading too far down
        // shows as a foreign colour.
        tall = frame(PixelBuffer::Format::NV12VideoRange, 1920, 1080, 1088);
        small = frame(PixelBuffer::Format::BGRA8, 96, 54);
    }
};

// cornerRectRatio is the rect's width over its height in pixels of a 320 x 180 output: kPadded
// gives 256 / 144, about 1.78. A scene with another size has to set its own ratio.
GPULayerInfo layerOf(GPUFrame* frame, QRectF rect)
{
    GPULayerInfo layer;
    layer.frame = frame;
    layer.rect = rect;
    layer.cornerRectRatio = float(rect.width() * 320 / (rect.height() * 180));
    return layer;
}

// On the default output this leaves 32 pixels free at the left and right and 18 at the top and
// bottom.
const QRectF kPadded(0.1, 0.1, 0.8, 0.8);

void withShadow(GPULayerInfo& layer, QPointF offset, float blur, float opacity)
{
    layer.shadowEnabled = true;
    layer.shadowOffsetX = float(offset.x());
    layer.shadowOffsetY = float(offset.y());
    layer.shadowBlur = blur;
    layer.shadowOpacity = opacity;
}

// KORVANTA_SOURCE_DIR must point at the source tree; when it is unset the paths begin at
// /core/resources.
CursorImagePaths builtInCursors()
{
    const QString dir = qEnvironmentVariable("KORVANTA_SOURCE_DIR") + "/core/resources/mouse/000/";
    CursorImagePaths paths;
    paths.cursorStyleId = "000";
    paths.arrowPath = dir + "Arrow.png";
    paths.pointerPath = dir + "Pointer.png";
    paths.textPath = dir + "Text.png";
    return paths;
}

// One picture to compare. The name labels the test and its saved images, and draw runs between
// beginFrame and endFrame once per backend, so it must do the same on each call and leave the
// sources unchanged.
struct Scene {
    const char* name;
    std::function<void(GPUCompositor&, Sources&)> draw;
    QSize size{320, 180};
};

void plainLayer(GPUCompositor& c, GPUFrame* frame, QRectF rect = kPadded)
{
    c.composeLayer(layerOf(frame, rect));
}

enum class Blur { Directional, Radial };

// Zoomed by 1.5 with a motion blur along p, or a radial blur about the zoom centre p.
void blurredLayer(GPUCompositor& c, GPUFrame* frame, Blur blur, QPointF p)
{
    GPULayerInfo l = layerOf(frame, kPadded);
    l.zoomFactor = 1.5f;
    // The point p means two things: a position for the radial blur, and a direction for the other,
    // where the scenes pass vectors of length 1 such as (0.8, 0.6). The directional case keeps the
    // default zoom centre.
    if (blur == Blur::Radial) {
        l.zoomCenter = p;
        l.blurAmount = 0.5f;
    } else {
        l.motionBlurDir = p;
        l.motionBlurAmount = 0.5f;
    }
    c.composeLayer(l);
}

// The list is a static inside a function so that it is ready when the test registration at the end
// asks for its size, before main() runs. Tests refer to scenes by index.
const std::vector<Scene>& scenes()
{
    static const std::vector<Scene> all = {
        {"padding", [](GPUCompositor& c, Sources& s) { plainLayer(c, s.bgra.get()); }},
        {"corner_radius", [](GPUCompositor& c, Sources& s) {
             GPULayerInfo l = layerOf(s.bgra.get(), kPadded);
             l.cornerRadius = 0.4;
             c.composeLayer(l);
         }},
        {"shadow", [](GPUCompositor& c, Sources& s) {
             GPULayerInfo l = layerOf(s.bgra.get(), QRectF(0.15, 0.15, 0.6, 0.6));
             l.cornerRadius = 0.2;
             withShadow(l, QPointF(0.02, 0.03), 0.05f, 0.6f);
             c.composeLayer(l);
         }},
        {"zoom2_centre", [](GPUCompositor& c, Sources& s) {
             GPULayerInfo l = layerOf(s.bgra.get(), kPadded);
             l.zoomFactor = 2;
             c.composeLayer(l);
         }},
        {"zoom2_at_0.9", [](GPUCompositor& c, Sources& s) {
             GPULayerInfo l = layerOf(s.bgra.get(), kPadded);
             l.zoomFactor = 2;
             // A centre near the right edge, where both backends must also agree on how the zoom
             // meets the picture's border.
             l.zoomCenter = QPointF(0.9, 0.5);
             c.composeLayer(l);
         }},
        {"directional_blur", [](GPUCompositor& c, Sources& s) {
             blurredLayer(c, s.bgra.get(), Blur::Directional, QPointF(0.8, 0.6));
         }},
        {"radial_blur", [](GPUCompositor& c, Sources& s) {
             blurredLayer(c, s.bgra.get(), Blur::Radial, QPointF(0.3, 0.4));
         }},
        // Blurred YUV layers go through the once-per-draw conversion to RGBA.
        {"nv12_full_range_bt601_directional_blur", [](GPUCompositor& c, Sources& s) {
             blurredLayer(c, s.nv12Full601.get(), Blur::Directional, QPointF(-0.6, 0.8));
         }},
        {"i420_radial_blur", [](GPUCompositor& c, Sources& s) {
             blurredLayer(c, s.i420.get(), Blur::Radial, QPointF(0.7, 0.3));
         }},
        // The shadow is drawn only around the opaque inside of a YUV layer.
        {"nv12_zoomed_shadow_round_corners", [](GPUCompositor& c, Sources& s) {
             GPULayerInfo l = layerOf(s.nv12.get(), QRectF(0.12, 0.1, 0.7, 0.75));
             l.cornerRadius = 0.15;
             l.zoomFactor = 1.6f;
             l.zoomCenter = QPointF(0.4, 0.55);
             withShadow(l, QPointF(0.03, 0.04), 0.05f, 0.8f);
             c.composeLayer(l);
         }},
        {"rotation", [](GPUCompositor& c, Sources& s) {
             GPULayerInfo l = layerOf(s.bgra.get(), QRectF(0.2, 0.2, 0.6, 0.6));
             l.rotation = 12;
             // With opacity below 1 the scene checks blending over the background colour as well
             // as the turned edges.
             l.opacity = 0.8f;
             c.composeLayer(l);
         }},
        {"nv12_video_range", [](GPUCompositor& c, Sources& s) { plainLayer(c, s.nv12.get()); }},
        {"nv12_full_range_bt601", [](GPUCompositor& c, Sources& s) { plainLayer(c, s.nv12Full601.get()); }},
        {"i420", [](GPUCompositor& c, Sources& s) { plainLayer(c, s.i420.get()); }},
        {"buffer_1088_shows_1080_rows", [](GPUCompositor& c, Sources& s) {
             // 1920 x 1080 is scaled down six times here, so a filter that reaches past row 1080
             // in one backend only would tint its bottom row.
             plainLayer(c, s.tall.get(), QRectF(0, 0, 1, 1));
         }},
        {"buffer_1088_lower_half", [](GPUCompositor& c, Sources& s) {
             GPULayerInfo l = layerOf(s.tall.get(), QRectF(0, 0, 1, 1));
             // Half of the 1080 shown rows is 540 to 1080. Taken of the whole buffer it would be
             // 544 to 1088 and end in the magenta rows.
             l.sourceRegion = QRectF(0, 0.5, 1, 0.5);
             c.composeLayer(l);
         }},
        {"camera_mirrored_round", [](GPUCompositor& c, Sources& s) {
             plainLayer(c, s.bgra.get(), QRectF(0, 0, 1, 1));
             // The rect is 96 x 54 pixels on the output, exactly the size of the small picture, so
             // it is drawn without scaling.
             GPULayerInfo cam = layerOf(s.small.get(), QRectF(0.65, 0.6, 0.3, 0.3));
             cam.cornerRadius = 1;
             cam.cornerRectRatio = 0.3f * 320 / (0.3f * 180);
             cam.mirrorHorizontal = true;
             cam.shadowEnabled = true;
             // Offset and opacity are left alone, so this scene also covers the shadow defaults of
             // GPULayerInfo.
             cam.shadowBlur = 0.02f;
             c.composeLayer(cam);
         }},
        {"click_ring_60px", [](GPUCompositor& c, Sources& s) {
             plainLayer(c, s.bgra.get(), QRectF(0, 0, 1, 1));
             // GPUMouseInfo is filled by position, so a change in its field order changes these
             // scenes. The two calls differ in x and in the fourth field.
             c.renderMouse(GPUMouseInfo{0.3f, 0.5f, 2.f, false, true, true, 0});
             c.renderMouse(GPUMouseInfo{0.7f, 0.5f, 2.f, true, true, true, 0});
         }},
        {"arrow_72px_hot_spots", [](GPUCompositor& c, Sources& s) {
             plainLayer(c, s.bgra.get(), QRectF(0, 0, 1, 1));
             // Each render has a new compositor, so cursor images and scale must be set here,
             // before the first renderMouse, and do not carry over to other scenes.
             EXPECT_TRUE(c.setCursorImagesFromPaths(builtInCursors()));
             c.setCursorBaseScale(3);
             c.renderMouse(GPUMouseInfo{0.1f, 0.2f, 1.f, false, true, true, 0});
             c.renderMouse(GPUMouseInfo{0.5f, 0.5f, 1.f, false, true, true, 1});
             c.renderMouse(GPUMouseInfo{0.8f, 0.5f, 1.f, false, true, true, 2});
         }},
        {"caption_box", [](GPUCompositor& c, Sources& s) {
             plainLayer(c, s.bgra.get(), QRectF(0, 0, 1, 1));
             // The font must be installed at this path. Both backends load the same file, so the
             // letter shapes have one source.
             EXPECT_TRUE(c.initSubtitleRenderer("/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"));
             GPUSubtitleInfo caption;
             caption.text = "Golden caption, wrapped over two lines";
             // The box is 160 x 54 pixels on the default output, narrow enough to make the text
             // wrap.
             caption.rect = SubtitleRect{0.25f, 0.6f, 0.5f, 0.3f};
             caption.fontSize = 14;
             caption.showBackground = true;
             caption.backgroundColor = {0.1f, 0.2f, 0.6f, 0.7f};
             caption.backgroundPadding = 4;
             caption.textColor = {1, 0.9f, 0.2f, 1};
             c.renderSubtitle(caption);
         }},
    };
    return all;
}

// Draws one scene on a new compositor and returns the result as an image of its own, since the
// compositor is gone when this returns. ASSERT macros can't be used in a function that returns a
// value, so a failed download is left to the caller's null checks.
QImage render(GPUCompositor::Backend backend, const Scene& scene, Sources& sources)
{
    auto compositor = GPUCompositor::create(backend);
    EXPECT_TRUE(compositor->initialize(scene.size));
    // Must come after initialize(), when the GL driver has been loaded; before that there would be
    // nothing to pin.
    pinLoadedGlDrivers();
    compositor->beginFrame(0.15f, 0.2f, 0.25f, 1);
    scene.draw(*compositor, sources);
    GPUFrame* out = compositor->endFrame();
    QImage image;
    EXPECT_TRUE(compositor->downloadFrameToQImage(out, image));
    return image;
}

class GoldenScene : public ::testing::TestWithParam<size_t>
{
};

TEST_P(GoldenScene, GlMatchesCpuWithinTwoLevels)
{
    // Built when the first scene runs and kept for the rest, which saves converting the large
    // pictures for every scene.
    static Sources sources;
    const Scene& scene = scenes()[GetParam()];
    const QImage cpu = render(GPUCompositor::Backend::Cpu, scene, sources);
    const QImage gl = render(GPUCompositor::Backend::OpenGL, scene, sources);
    ASSERT_FALSE(cpu.isNull());
    ASSERT_FALSE(gl.isNull());
    const QString folder = TestPictures::sceneFolder();
    // Saved before the comparison, so the images of a failing scene are there to look at.
    if (!folder.isEmpty()) {
        cpu.save(folder + "/" + scene.name + "_cpu.png");
        gl.save(folder + "/" + scene.name + "_gl.png");
    }
    // The GL image goes first, so in the failure text the colour before "vs" is GL's. A size
    // mismatch gives -1 and fails as well.
    const TestPictures::Difference d = TestPictures::compare(gl, cpu, 2);
    EXPECT_EQ(d.pixels, 0) << scene.name << ": largest difference " << d.largest << ", first at "
                           << d.firstAt.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Scenes, GoldenScene, ::testing::Range<size_t>(0, scenes().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "zoom2_at_0.9" becomes "zoom2_at_0_9". Names must still differ
                             // after this change.
                             std::string name = scenes()[info.param].name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

} // namespace
