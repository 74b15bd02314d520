// The pointer on a Wayland desktop: what the screen-cast stream reports of it (position,
// visibility, cursor pictures told by the desktop's cursor theme), Xwayland where it reports
// nothing, and clicks from the input devices' stand-ins.
#include "InputEventFifo.h"
#include "TestEnvironment.h"
#include "capture/StreamCursor.h"
#include "project/MouseTrackCodes.h"
#include "project/linux/CursorShapeMatcher.h"
#include "project/linux/CursorThemeShapes.h"
#include "project/linux/WaylandPointerInput.h"

#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <linux/input.h>

#include <random>

// Last: Xlib's macros must meet no other header.
#include <X11/Xcursor/Xcursor.h>

using namespace MouseTrack;

namespace {

// A cursor image with its hot spot in that image's own pixels; a null image means the theme had
// nothing to give.
struct Picture
{
    QImage image;
    QPoint hotspot;
};

// A picture of the installed theme, read here by libXcursor itself.
Picture themePicture(const char* name, int size, int frame = 0)
{
    XcursorImages* images = XcursorLibraryLoadImages(name, "Adwaita", size);
    Picture picture;
    // An unknown name or a frame beyond the last leaves the picture null, which callers have to
    // check.
    if (images && frame < images->nimage) {
        const XcursorImage* image = images->images[frame];
        // This QImage merely wraps libXcursor's pixels. The deep copy has to be made before
        // XcursorImagesDestroy() frees them.
        picture.image = QImage(reinterpret_cast<const uchar*>(image->pixels), int(image->width), int(image->height),
                               QImage::Format_ARGB32_Premultiplied)
                            .copy();
        picture.hotspot = QPoint(int(image->xhot), int(image->yhot));
    }
    if (images)
        XcursorImagesDestroy(images);
    return picture;
}

// The picture in a larger transparent bitmap, as a compositor may hand it over.
Picture padded(const Picture& p, int margin)
{
    // The margin is added on each side and the hot spot moves with the image: with a margin of 8,
    // a 24x24 picture becomes 40x40 and a hot spot at (3, 3) goes to (11, 11).
    QImage image(p.image.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter(&image).drawImage(margin, margin, p.image);
    return {image, p.hotspot + QPoint(margin, margin)};
}

// Every channel moved by up to `amount`, alpha kept.
Picture noisy(const Picture& p, int amount)
{
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 random(7);
    QImage image = p.image;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(row[x]);
            // An amount of 12 shifts a channel by -12 to 12. The upper bound is the pixel's alpha,
            // because a premultiplied colour may not exceed it; fully transparent pixels therefore
            // stay as they are.
            auto move = [&](int c) { return std::clamp(c + int(random() % (2 * amount + 1)) - amount, 0, a); };
            row[x] = qRgba(move(qRed(row[x])), move(qGreen(row[x])), move(qBlue(row[x])), a);
        }
    }
    return {image, p.hotspot};
}

Picture unknownShape()
{
    // A filled disc with a ring: no theme's cursor.
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(200, 30, 160));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(QRectF(2, 2, 20, 20));
    return {image, QPoint(12, 12)};
}

// StreamCursor keeps its state for the whole process, so a test must neither inherit nor leave
// any. Declared first in a test, this object is destroyed last, after the input that reads the
// state.
class StreamCursorReset
{
public:
    StreamCursorReset() { StreamCursor::reset(); }
    ~StreamCursorReset() { StreamCursor::reset(); }
};

// A state marked as known; one without that mark would not count as a report.
StreamCursor::State reported(QPoint position, bool visible = true)
{
    StreamCursor::State state;
    state.known = true;
    state.visible = visible;
    state.position = position;
    return state;
}

// Returns void because ASSERT_EQ needs it. A failed assertion leaves this helper only; the calling
// test goes on, but is marked as failed.
void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("xdotool"), arguments), 0) << qPrintable(arguments.join(' '));
}

} // namespace

TEST(CursorShapeMatcher, ThemePicturesGiveTheirCodesAndOthersTheCustomOne)
{
    struct Case
    {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"left_ptr", CursorType_Arrow},          {"hand2", CursorType_Hand},
        {"xterm", CursorType_IBeam},             {"watch", CursorType_Wait},
        {"crosshair", CursorType_Cross},         {"sb_v_double_arrow", CursorType_SizeNS},
        {"sb_h_double_arrow", CursorType_SizeWE}, {"bd_double_arrow", CursorType_SizeNWSE},
        {"fd_double_arrow", CursorType_SizeNESW}, {"fleur", CursorType_SizeAll},
        {"crossed_circle", CursorType_No},       {"question_arrow", CursorType_Help},
        {"left_ptr_watch", CursorType_Progress}, {"grab", CursorType_OpenHand},
        {"grabbing", CursorType_ClosedHand},
    };
    CursorThemeShapes theme("Adwaita");
    for (const Case& c : cases) {
        // Two nominal sizes, so that a match does not hang on a single bitmap size.
        for (const int size : {24, 48}) {
            const Picture picture = themePicture(c.name, size);
            ASSERT_FALSE(picture.image.isNull()) << c.name;
            EXPECT_EQ(CursorShapeMatcher::match(theme, picture.image, picture.hotspot), c.code)
                << c.name << " at " << size;
            // The margin grows with the size, 8 at 24 and 16 at 48. The matcher has to look past
            // both the transparent border and small colour differences.
            const Picture changed = noisy(padded(picture, size / 3), 12);
            EXPECT_EQ(CursorShapeMatcher::match(theme, changed.image, changed.hotspot), c.code)
                << c.name << " at " << size << ", padded and noisy";
        }
    }
    // A later frame of an animated cursor.
    const Picture spinning = themePicture("watch", 24, 5);
    EXPECT_EQ(CursorShapeMatcher::match(theme, spinning.image, spinning.hotspot), CursorType_Wait);

    const Picture unknown = unknownShape();
    EXPECT_EQ(CursorShapeMatcher::match(theme, unknown.image, unknown.hotspot), CursorType_Custom);
    // The arrow's picture with its hot spot elsewhere is another cursor.
    const Picture arrow = themePicture("left_ptr", 24);
    EXPECT_EQ(CursorShapeMatcher::match(theme, arrow.image, QPoint(20, 20)), CursorType_Custom);
    // A null image and a wholly transparent one have no shape to compare and must give the custom
    // code too.
    EXPECT_EQ(CursorShapeMatcher::match(theme, QImage(), QPoint()), CursorType_Custom);
    QImage empty(24, 24, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    EXPECT_EQ(CursorShapeMatcher::match(theme, empty, QPoint()), CursorType_Custom);
}

TEST(WaylandPointerInput, TheStreamsReportGivesPositionVisibilityAndShape)
{
    const StreamCursorReset reset;
    QTemporaryDir devices;
    WaylandPointerInput input(devices.path(), "Adwaita");
    // Has to be chosen before the reports, as the source decides whether the stream's word or
    // Xwayland's counts.
    StreamCursor::setSource(StreamCursor::Source::StreamMetadata);

    struct Case
    {
        QPoint position;
        bool visible;
    };
    // Positions pass through unclamped, negative ones included, and a hidden pointer still has a
    // position.
    for (const Case& c : {Case{{10, 20}, true}, Case{{1925, 700}, true}, Case{{-5, 3000}, false}}) {
        StreamCursor::report(reported(c.position, c.visible));
        EXPECT_EQ(input.position(), c.position);
        EXPECT_EQ(input.cursorVisible(), c.visible);
    }
    {
        // One sample, one report: a report arriving within it waits for the next.
        const PointerInput::Sample sample(input);
        // Arrives after the sample was opened and is still seen, so the first read within the
        // sample fixes the report, not its construction.
        StreamCursor::report(reported({100, 100}));
        EXPECT_EQ(input.position(), QPoint(100, 100));
        StreamCursor::report(reported({200, 200}, false));
        EXPECT_EQ(input.position(), QPoint(100, 100));
        EXPECT_TRUE(input.cursorVisible());
    }
    // The sample has ended with its scope, so the report held back until now takes effect.
    EXPECT_EQ(input.position(), QPoint(200, 200));

    // Shapes are told off the sampling thread: the answer comes within a few samples, and the
    // last one stands meanwhile.
    struct Shape
    {
        Picture picture;
        // The code depends on the button for one shape here: an open hand turns into a closed one
        // while pressed. The others give the same code either way.
        int released;
        int pressed;
    };
    const Shape shapes[] = {
        {themePicture("xterm", 24), CursorType_IBeam, CursorType_IBeam},
        {themePicture("grab", 48), CursorType_OpenHand, CursorType_ClosedHand},
        {unknownShape(), CursorType_Custom, CursorType_Custom},
        {themePicture("hand2", 24), CursorType_Hand, CursorType_Hand},
    };
    for (const Shape& s : shapes) {
        StreamCursor::State state = reported({300, 300});
        // The picture goes in first because its serial is what ties the following report to it.
        state.shapeSerial = StreamCursor::reportShape(s.picture.image, s.picture.hotspot);
        StreamCursor::report(state);
        // Polls with a generous limit, as the answer comes from another thread. Neighbouring rows
        // have different codes, so the previous shape's answer cannot satisfy the wait.
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return input.cursorType(false) == s.released; }, 10000))
            << cursorTypeName(s.released).toStdString();
        EXPECT_EQ(input.cursorType(true), s.pressed);
    }
}

TEST(WaylandPointerInput, WithoutTheStreamsReportXwaylandTells)
{
    const StreamCursorReset reset;
    QTemporaryDir devices;
    WaylandPointerInput input(devices.path(), "Adwaita");
    // Moves the X pointer to a known spot, which each source below must then report through
    // Xwayland.
    xdotool({"mousemove", "321", "234"});
    for (const StreamCursor::Source source : {StreamCursor::Source::WindowSystem, StreamCursor::Source::InPicture,
                                              StreamCursor::Source::StreamMetadata}) {
        // Metadata that has reported nothing yet counts as none.
        StreamCursor::setSource(source);
        EXPECT_EQ(input.position(), QPoint(321, 234)) << int(source);
        EXPECT_TRUE(input.cursorVisible()) << int(source);
    }
}

// Events are read when readPendingButtonEvents() is called, so the test controls when each click
// is seen. It writes one edge, drains it and checks the held buttons before writing the next.
TEST(WaylandPointerInput, ClicksComeFromTheInputDevices)
{
    const StreamCursorReset reset;
    QTemporaryDir devices;
    InputEventFifo mouse(devices.path(), 3);
    WaylandPointerInput input(devices.path(), "Adwaita");
    EXPECT_FALSE(input.buttonEventsActive());
    std::vector<std::pair<MouseButton, bool>> edges;
    ASSERT_TRUE(input.startButtonEvents([&](MouseButton b, bool down) { edges.emplace_back(b, down); }));
    EXPECT_TRUE(input.buttonEventsActive());
    ASSERT_TRUE(mouse.write(InputEventFifo::click(BTN_RIGHT, 1)));
    input.readPendingButtonEvents();
    EXPECT_EQ(input.heldButtons(), MouseButton_Right);
    ASSERT_TRUE(mouse.write(InputEventFifo::click(BTN_RIGHT, 0)));
    input.readPendingButtonEvents();
    // Both edges arrive once each and in order, press before release.
    EXPECT_EQ(edges, (std::vector<std::pair<MouseButton, bool>>{{MouseButton_Right, true}, {MouseButton_Right, false}}));
    input.stopButtonEvents();
    EXPECT_FALSE(input.buttonEventsActive());

    // No readable device: no feed, the buttons as Xwayland sees them.
    QTemporaryDir none;
    // An empty folder makes startButtonEvents() return false, and the input stays usable: held
    // buttons can still be asked for and are 0 with nothing pressed.
    WaylandPointerInput without(none.path(), "Adwaita");
    EXPECT_FALSE(without.startButtonEvents([](MouseButton, bool) {}));
    EXPECT_FALSE(without.buttonEventsActive());
    EXPECT_EQ(without.heldButtons(), 0);
}
