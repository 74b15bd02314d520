/*
 * Feeds hand-built mouse tracks to the renderer and checks where the pointer and click effects end
 * up. The tests fill the renderer's tracks and clicks directly under key 0, then call either the
 * static interpolation functions or a render call. On the GPU path a spy compositor stands in for
 * drawing and keeps what it is asked to draw, with positions as fractions of the picture. The
 * software path paints into an image whose pixels are read back. Track times and video times have
 * separate origins, which one test aligns.
 */
#include "compose/GPUClickEffectInfo.h"
#include "compose/GPUCompositorCPU.h"
#include "compose/GPUMouseInfo.h"
#include "compose/MouseTrackRenderer.h"

#include <gtest/gtest.h>

namespace {

using MouseTrack::MouseTrackData;
using MouseTrack::MouseTrackPoint;

// Coordinates are narrowed to qint16, so they must stay within 32767. The flags are left at their
// default, so a held button seen in a result was worked out from the events.
MouseTrackPoint point(qint64 t, int x, int y, qint8 event = 0, qint8 button = 0, qint8 cursor = 0)
{
    MouseTrackPoint p;
    p.t = t;
    p.x = qint16(x);
    p.y = qint16(y);
    p.eventType = event;
    p.button = button;
    p.cursorType = cursor;
    return p;
}

// The size is what pixel positions are divided by: x 960 in a width of 1920 becomes 0.5.
std::unique_ptr<MouseTrackData> track(QList<MouseTrackPoint> points, int width = 1920, int height = 1080)
{
    auto data = std::make_unique<MouseTrackData>(0);
    data->header.width = width;
    data->header.height = height;
    data->points = std::move(points);
    return data;
}

// Records what the renderer asks the compositor to draw.
class SpyCompositor : public GPUCompositorCPU
{
public:
    // Stores a copy, so the values can be checked after the render call has returned.
    void renderMouse(const GPUMouseInfo& mouse) override { mice.push_back(mouse); }
    void renderClickEffect(const GPUClickEffectInfo& effect) override { effects.push_back(effect); }
    std::vector<GPUMouseInfo> mice;
    std::vector<GPUClickEffectInfo> effects;
};

// One visible screen that fills the whole canvas, so layer geometry adds no shift or scale to the
// expected positions. Its screen index 0 matches the key used for the tracks.
MouseTrackRenderer::Sources screenSource()
{
    MouseTrackRenderer::Sources sources;
    auto source = std::make_unique<VideoSourceInfo>();
    source->snapshot.layerType = 0;
    source->snapshot.screenIndex = 0;
    source->snapshot.isVisible = true;
    source->snapshot.geometry = QRectF(0, 0, 1, 1);
    sources.push_back(std::move(source));
    return sources;
}

TEST(MouseTrackRenderer, InterpolatesAndSmoothsPositions)
{
    const auto data = track({point(1000, 0, 0), point(1100, 100, 0)});
    EXPECT_EQ(MouseTrackRenderer::interpolateMousePosition(data.get(), 1050).x, 50);
    // A quarter of the way along, a straight line would give 25; the smoothed path starts slower
    // and has only reached 6.
    EXPECT_EQ(MouseTrackRenderer::interpolateMousePositionSmooth(data.get(), 1025, 100).x, 6);
    // Times outside the track hold the nearest end: 500 gives the first point, 5000 the last.
    EXPECT_EQ(MouseTrackRenderer::interpolateMousePosition(data.get(), 500).x, 0);
    EXPECT_EQ(MouseTrackRenderer::interpolateMousePosition(data.get(), 5000).x, 100);
    const MouseTrackPoint none = MouseTrackRenderer::interpolateMousePosition(nullptr, 10);
    EXPECT_TRUE(none.flags & MouseTrackPoint::kFlagVisible);
    EXPECT_EQ(none.x, 0);
}

TEST(MouseTrackRenderer, ButtonDownBetweenNeighboursMarksPressed)
{
    // The press at 10 is the later neighbour of time 5 and the earlier neighbour of time 15. Both
    // must report it, and no release follows in this track.
    const auto data = track({point(0, 0, 0), point(10, 5, 5, 1, 1), point(20, 10, 10)});
    const MouseTrackPoint p = MouseTrackRenderer::interpolateMousePosition(data.get(), 5);
    EXPECT_TRUE(p.flags & MouseTrackPoint::kFlagButtonHeld);
    EXPECT_EQ(p.button & 1, 1);
    const MouseTrackPoint later = MouseTrackRenderer::interpolateMousePosition(data.get(), 15);
    EXPECT_TRUE(later.flags & MouseTrackPoint::kFlagButtonHeld);
}

TEST(MouseTrackRenderer, ClickEffectsLastSixHundredMilliseconds)
{
    MouseTrackRenderer renderer;
    SpyCompositor spy;
    renderer.compositor = &spy;
    renderer.clickEffectType = 1;
    renderer.tracks[0] = track({point(0, 960, 540), point(5000, 960, 540, 1, 1), point(9000, 960, 540)});
    renderer.clicks[0] = {MouseTrackRenderer::Click{960, 540, 5000}};
    const auto sources = screenSource();
    // Both ends of the span count: 5000 and 5600 show the effect, 4999 and 5601 do not.
    for (qint64 t : {4999ll, 5000ll, 5300ll, 5600ll, 5601ll}) {
        spy.effects.clear();
        renderer.renderMouseCursorGPU(t, sources, {}, {});
        EXPECT_EQ(spy.effects.size(), (t >= 5000 && t <= 5600) ? 1u : 0u) << t;
    }
    renderer.renderMouseCursorGPU(5300, sources, {}, {});
    // Progress is the share of the 600 ms gone by: (5300 - 5000) / 600 = 0.5.
    EXPECT_NEAR(spy.effects.back().progress, 0.5, 1e-6);
    EXPECT_NEAR(spy.effects.back().x, 0.5, 1e-6);
}

TEST(MouseTrackRenderer, PointerPlacementFollowsZoomPaddingAndCursorKinds)
{
    const auto sources = screenSource();
    struct Case {
        const char* name;
        QPoint pointer;
        qint8 cursorCode;
        float zoom;
        QPointF centre;
        int padding;
        bool drawn;
        QPointF expected;
        quint8 kind;
    };
    // At zoom 2 half the picture is visible. Centred on 0.25 that is 0 to 0.5, so a pointer at
    // 1440 / 1920 = 0.75 is left out; centred on 0.5 it is 0.25 to 0.75, so the same pointer lands
    // on the right edge, 1.0, and is still drawn. Padding 30 shrinks positions to 0.7 about the
    // centre: 0.5 + (0.25 - 0.5) * 0.7 = 0.325.
    const Case cases[] = {
        {"plain", {960, 540}, 0, 1, {0.5, 0.5}, 0, true, {0.5, 0.5}, 0},
        {"outside the zoomed view", {1440, 540}, 0, 2, {0.25, 0.25}, 0, false, {}, 0},
        {"zoomed about the centre", {1440, 540}, 0, 2, {0.5, 0.5}, 0, true, {1.0, 0.5}, 0},
        {"i-beam unzoomed is the arrow", {960, 540}, 2, 1, {0.5, 0.5}, 0, true, {0.5, 0.5}, 0},
        {"i-beam zoomed", {960, 540}, 2, 2, {0.5, 0.5}, 0, true, {0.5, 0.5}, 2},
        {"help code maps to kind 13", {960, 540}, 11, 2, {0.5, 0.5}, 0, true, {0.5, 0.5}, 13},
        {"padding 30", {480, 270}, 0, 1, {0.5, 0.5}, 30, true, {0.325, 0.325}, 0},
    };
    for (const Case& c : cases) {
        MouseTrackRenderer renderer;
        SpyCompositor spy;
        renderer.compositor = &spy;
        renderer.canvasPadding = c.padding;
        // A single point at time 0 is held for later times, so the render at 100 sees exactly this
        // position.
        renderer.tracks[0] = track({point(0, c.pointer.x(), c.pointer.y(), 0, 0, c.cursorCode)});
        renderer.renderMouseCursorGPU(100, sources, {{0, c.zoom}}, {{0, c.centre}});
        // Must stop the test on a mismatch, because mice[0] is read below.
        ASSERT_EQ(spy.mice.size(), c.drawn ? 1u : 0u) << c.name;
        if (!c.drawn)
            continue;
        EXPECT_NEAR(spy.mice[0].x, c.expected.x(), 1e-5) << c.name;
        EXPECT_NEAR(spy.mice[0].y, c.expected.y(), 1e-5) << c.name;
        EXPECT_EQ(spy.mice[0].cursorType, c.kind) << c.name;
    }
}

TEST(MouseTrackRenderer, WithoutTracksNothingIsDrawn)
{
    MouseTrackRenderer renderer;
    SpyCompositor spy;
    renderer.compositor = &spy;
    renderer.renderMouseCursorGPU(100, screenSource(), {}, {});
    EXPECT_TRUE(spy.mice.empty());
    // With no track the position falls back to the centre, not to a corner.
    EXPECT_EQ(renderer.getNormalizedMousePosition(0, 100), QPointF(0.5, 0.5));
    EXPECT_FALSE(renderer.loadMouseTrackData(nullptr));
}

TEST(MouseTrackRenderer, TrackTimeAlignsWithTheFirstVideoFrame)
{
    MouseTrackRenderer renderer;
    renderer.tracks[0] = track({point(40, 100, 100), point(1040, 200, 100)});
    auto sources = screenSource();
    sources[0]->firstPtsMs = 120;
    LayerSnapshot screen;
    screen.layerType = 0;
    screen.screenIndex = 0;
    renderer.calculateTimestampOffsets(sources, {screen});
    EXPECT_EQ(renderer.trackStartMs, 40);
    EXPECT_EQ(renderer.videoStartMs, 120);
    // Video time is counted from the first frame and added to the track's start: 620 - 120 + 40 =
    // 540.
    EXPECT_EQ(renderer.trackTimeFor(620), 540);
    // 0 - 120 + 40 would be -80, before the track begins, so it is held at the start, 40.
    EXPECT_EQ(renderer.trackTimeFor(0), 40);
    // Track time 540 is halfway between 40 and 1040, so x is halfway between 100 and 200.
    EXPECT_NEAR(renderer.getNormalizedMousePosition(0, renderer.trackTimeFor(620)).x(), 150.0 / 1920, 1e-9);
}

TEST(MouseTrackRenderer, SoftwarePathPaintsAnArrowAtThePointer)
{
    MouseTrackRenderer renderer;
    renderer.cursorScale = 1;
    renderer.tracks[0] = track({point(0, 960, 540, 0, 0)}, 1920, 1080);
    QImage image(320, 180, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; the black fill is what lets the last check prove that
    // nothing was painted there.
    image.fill(Qt::black);
    renderer.renderMouseCursor(image, 0, screenSource());
    // The tip sits at the centre; the body (white) lies down and to the right of it.
    EXPECT_GT(qRed(image.pixel(161, 95)), 200);
    EXPECT_EQ(qRed(image.pixel(150, 80)), 0);
}

} // namespace
