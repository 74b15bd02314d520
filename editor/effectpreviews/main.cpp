// Build-time tool: draws the frames of the animation previews of the editor's animations page
// with the composer's own zoom animator and cursor smoothing, one PNG per frame:
//     korvanta_effect_previews <cursor arrow png> <output folder>
// writes <folder>/<preview>/frame_NNN.png for screen-focused, screen-smooth, cursor-smooth,
// cursor-medium and cursor-fast; ffmpeg turns each folder into an animated GIF.
#include "compose/ScreenZoomAnimator.h"
#include "compose/VideoComposer.h"
#include "compose/MouseTrackRenderer.h"
#include "project/EditEnums.h"
#include "project/MouseTrackData.h"
#include "project/ZoomEvent.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>

namespace {

// The previews are 274 x 48 on the page; drawn at twice that for sharp screens.
constexpr int kWidth = 548;
constexpr int kHeight = 96;
// Gives a step of 1000 / 25 = 40 ms, a whole number, so frame times do not drift.
constexpr int kFps = 25;
// Length of each preview: 3200 ms at 40 ms per frame makes 80 frames, frame_000 to frame_079.
constexpr qint64 kLengthMs = 3200;

// A desktop-like strip to zoom into: a window with a title bar, lines of text and a picture.
QImage fixtureScreen()
{
    QImage screen(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    screen.fill(QColor(0xDD, 0xE4, 0xF0));
    QPainter p(&screen);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(24, 10, 500, 80), 6, 6);
    p.setBrush(QColor(0xC9, 0xD3, 0xE3));
    p.drawRoundedRect(QRectF(24, 10, 500, 12), 6, 6);
    for (int i = 0; i < 3; ++i) {
        // Hues 0, 110 and 220 give three clearly different dots, centred in the 12-pixel title
        // bar.
        p.setBrush(QColor::fromHsv(i * 110, 150, 230));
        p.drawEllipse(QPointF(34 + i * 10, 16), 3, 3);
    }
    p.setBrush(QColor(0x8E, 0x9A, 0xAF));
    for (int row = 0; row < 5; ++row) {
        const int y = 30 + row * 11;
        // The factor (row * 3) % 5 runs 0, 3, 1, 4, 2, so the line widths are 180, 291, 217, 328
        // and 254: uneven like real text, yet the same on every run. The longest ends at x = 364,
        // clear of the picture at 420.
        p.drawRoundedRect(QRectF(36, y, 180 + 37 * ((row * 3) % 5), 5), 2, 2);
    }
    // The gradient runs from y 30 to 82, exactly the height of the picture it fills.
    QLinearGradient sky(410, 30, 410, 82);
    sky.setColorAt(0, QColor(0x4F, 0x8B, 0xFF));
    sky.setColorAt(1, QColor(0xA8, 0xE0, 0xC8));
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(420, 30, 92, 52), 4, 4);
    return screen;
}

// The pointer's way: across the strip and back, with the small shakes of a hand (sampled
// every 8 ms as the mouse tracker does).
MouseTrack::MouseTrackData fixtureTrack()
{
    MouseTrack::MouseTrackData track(0);
    track.header.width = kWidth;
    track.header.height = kHeight;
    // The end is included, so there are 3200 / 8 + 1 = 401 points. The last frame, at 3160 ms,
    // therefore has samples on both sides of it.
    for (qint64 t = 0; t <= kLengthMs; t += 8) {
        const double u = double(t) / kLengthMs;
        // One cosine period: x starts at 60, reaches 488 at half time and is back at 60 at the
        // end, slowing down at each turn. With the shake of up to 4 pixels added below, it stays
        // between 56 and 492, inside the strip.
        const double x = 60 + (kWidth - 120) * (0.5 - 0.5 * std::cos(2 * M_PI * u));
        // Three slow waves of 16 pixels plus a shake of 4 around 38.4 keep y between 18.4 and
        // 58.4. The shakes use a different rate for x and y, so they do not line up in one
        // direction.
        const double y = kHeight * 0.4 + 16 * std::sin(6 * M_PI * u) + 4 * std::sin(t * 0.21);
        MouseTrack::MouseTrackPoint point;
        point.t = t;
        point.x = qint16(std::lround(x + 4 * std::sin(t * 0.37)));
        point.y = qint16(std::lround(y));
        track.addPoint(point);
    }
    // Called after the last point, so that the header's figures cover the whole track.
    track.updateHeaderStats();
    return track;
}

// Draws the arrow at three quarters of its size with the image's top left corner on the point, so
// the picture is expected to have its tip there.
void drawCursor(QPainter& p, const QImage& arrow, QPointF at)
{
    const QSizeF size(arrow.width() * 0.75, arrow.height() * 0.75);
    p.drawImage(QRectF(at, size), arrow);
}

// Pads the number to three digits, as in frame_007.png, so that name order is frame order. False
// means the file could not be written.
bool save(const QImage& frame, const QString& folder, int index)
{
    return frame.save(QStringLiteral("%1/frame_%2.png").arg(folder).arg(index, 3, 10, QLatin1Char('0')));
}

// Draws the strip through the zoom animator, with the style setting only its follow speed. Stops
// at the first frame that cannot be saved.
bool renderScreen(const QString& folder, int style, const QImage& arrow)
{
    const QImage screen = fixtureScreen();
    const MouseTrack::MouseTrackData track = fixtureTrack();
    // One animator serves all frames, asked in rising time order, so anything it carries from one
    // moment to the next stays continuous.
    ScreenZoomAnimator animator;
    animator.config.followSpeed = VideoComposer::followSpeed(style);
    ZoomEvent zoom;
    // The zoom covers 300 to 2500 ms, which leaves plain screen at the start and 700 ms after its
    // end for the way back.
    zoom.setStartMs(300);
    zoom.setEndMs(2500);
    zoom.setZooms(2.0);
    zoom.setIsActive(true);
    const QList<ZoomEvent> events{zoom};
    int index = 0;
    for (qint64 t = 0; t < kLengthMs; t += 1000 / kFps) {
        // The unsmoothed position is used here, so that this preview shows the screen's movement
        // alone.
        const MouseTrack::MouseTrackPoint at = MouseTrackRenderer::interpolateMousePosition(&track, t);
        // The animator works in fractions of the screen, so the strip's middle (274, 48) becomes
        // (0.5, 0.5).
        const QPointF mouse(double(at.x) / kWidth, double(at.y) / kHeight);
        const ZoomAnimationResult result = animator.calculate(t, events, mouse, mouse);
        // Without a valid result the whole strip is shown: zoom 1 around the middle.
        const double z = ScreenZoomAnimator::isValidZoomAnimationResult(result) ? result.zoom : 1.0;
        const QPointF center = ScreenZoomAnimator::isValidZoomAnimationResult(result) ? result.center
                                                                                      : QPointF(0.5, 0.5);
        // The visible part of the screen, centred on the animator's centre.
        const QRectF source((center.x() - 0.5 / z) * kWidth, (center.y() - 0.5 / z) * kHeight, kWidth / z,
                            kHeight / z);
        QImage frame(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&frame);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, kWidth, kHeight), screen, source);
        // Moves the pointer into the zoomed picture without enlarging the arrow. With zoom 2
        // around the middle, the source starts at (137, 24), and a pointer at (300, 48) is drawn
        // at ((300 - 137) * 2, (48 - 24) * 2) = (326, 48).
        const QPointF pointer((at.x - source.x()) * z, (at.y - source.y()) * z);
        drawCursor(p, arrow, pointer);
        p.end();
        if (!save(frame, folder, index++))
            return false;
    }
    return true;
}

// Draws the smoothed pointer over its recorded path on a plain ground; the style sets only the
// smoothing window.
bool renderCursor(const QString& folder, int style, const QImage& arrow)
{
    const MouseTrack::MouseTrackData track = fixtureTrack();
    const int windowMs = VideoComposer::smoothingMs(style);
    int index = 0;
    for (qint64 t = 0; t < kLengthMs; t += 1000 / kFps) {
        QImage frame(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, and the drawing below covers only part of them.
        frame.fill(QColor(0x3A, 0x42, 0x50));
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The hand's own way, faintly, for the eye to compare with.
        QPainterPath raw;
        for (const MouseTrack::MouseTrackPoint& point : track.points) {
            // The points are in rising time order, so nothing after this one can belong to the
            // frame.
            if (point.t > t)
                break;
            // Keeps the last 600 ms: at 1000 ms the line runs from the sample at 400 to the one at
            // 1000, 76 points. At 0 ms there is a single point and no line yet.
            if (point.t < t - 600)
                continue;
            if (raw.elementCount() == 0)
                raw.moveTo(point.x, point.y);
            else
                raw.lineTo(point.x, point.y);
        }
        p.setPen(QPen(QColor(0x8F, 0xB4, 0xFF), 2));
        p.drawPath(raw);
        const MouseTrack::MouseTrackPoint at = MouseTrackRenderer::interpolateMousePositionSmooth(&track, t, windowMs);
        drawCursor(p, arrow, QPointF(at.x, at.y));
        p.end();
        if (!save(frame, folder, index++))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    // Has to be set before the application object is built, because that is when Qt picks its
    // platform. "offscreen" lets the tool run on a build machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application is built, since Qt removes the options it recognises from argc
    // and argv. Wrong usage returns 2, any later failure 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <cursor arrow png> <output folder>\n", argv[0]);
        return 2;
    }
    const QImage arrow(QString::fromLocal8Bit(argv[1]));
    if (arrow.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    // The flag picks the renderer and also tells which of the two enums the style number belongs
    // to.
    struct Preview {
        const char* name;
        bool screen;
        int style;
    };
    const Preview previews[] = {
        {"screen-focused", true, int(EditEnums::ScreenAnimationStyle::Focused)},
        {"screen-smooth", true, int(EditEnums::ScreenAnimationStyle::Smooth)},
        {"cursor-smooth", false, int(EditEnums::CursorAnimationStyle::Smooth)},
        {"cursor-medium", false, int(EditEnums::CursorAnimationStyle::Medium)},
        {"cursor-fast", false, int(EditEnums::CursorAnimationStyle::Rapid)},
    };
    for (const Preview& preview : previews) {
        const QString folder = out.filePath(QString::fromLatin1(preview.name));
        // Clears frames of an earlier run, which would otherwise end up in the GIF if this run
        // drew fewer.
        QDir(folder).removeRecursively();
        // Makes the output folder too when it is missing.
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
            return 1;
        }
        const bool done = preview.screen ? renderScreen(folder, preview.style, arrow)
                                         : renderCursor(folder, preview.style, arrow);
        if (!done) {
            std::fprintf(stderr, "cannot write the frames of %s\n", preview.name);
            return 1;
        }
    }
    return 0;
}
