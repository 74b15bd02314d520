/*
 * Draws cursor pictures from vector shapes. A style number selects colours, outline and arrow
 * shape, a file name selects the body, and both meet in the renderer, which scales the design
 * units to the requested pixel height. Bodies are built as one merged silhouette, so that the
 * outline runs round the outside and not between the parts. Shapes built around the origin are
 * moved to the middle of a 64-unit square first; the others are already placed where their hot
 * spot needs them.
 */
#include "CursorPainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>

#include <cmath>

namespace {

// A double, so that dividing the integer height by it keeps the fraction: a height of 48 gives a
// scale of 0.75.
constexpr double kUnits = 64; // design height; images are drawn in these units and scaled

// Turns a line into the area its pen would cover, so it can be united with other shapes and get an
// outline of its own. simplified() removes the overlaps a bent stroke has with itself.
QPainterPath stroked(const QPainterPath& skeleton, double width, Qt::PenCapStyle cap = Qt::RoundCap)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(skeleton).simplified();
}

QPainterPath roundedRect(double x, double y, double w, double h, double r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

QPainterPath segment(QPointF from, QPointF to)
{
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

// Parts have to overlap to merge into one contour. Adding them to a single path without the union
// would make the pen draw every inner edge too.
QPainterPath unite(std::initializer_list<QPainterPath> parts)
{
    QPainterPath all;
    for (const QPainterPath& part : parts)
        all = all.united(part);
    return all.simplified();
}

// The transform applies its last step to the points first: the shape turns about its own centre
// and then moves to (32, 32). Positive angles turn clockwise on screen, because y points down.
QPainterPath centredIn64(const QPainterPath& path, double angle = 0)
{
    return QTransform().translate(32, 32).rotate(angle).map(path);
}

} // namespace

CursorPainter::CursorPainter(int height)
    : m_height(height)
{
}

// The part before the dot has to match a branch in paint(); a name without one yields a null
// image.
QStringList CursorPainter::fileNames()
{
    return {QStringLiteral("Arrow.png"),    QStringLiteral("Pointer.png"),  QStringLiteral("Text.png"),
            QStringLiteral("OpenHand.png"), QStringLiteral("ClosedHand.png"), QStringLiteral("Cross.png"),
            QStringLiteral("Wait.png"),     QStringLiteral("No.png"),       QStringLiteral("Help.png"),
            QStringLiteral("Progress.png"), QStringLiteral("SizeNS.png"),   QStringLiteral("SizeWE.png"),
            QStringLiteral("SizeNWSE.png"), QStringLiteral("SizeNESW.png"), QStringLiteral("SizeAll.png")};
}

// The index is not checked, so style must lie between 0 and kStyleCount - 1.
CursorPainter::Style CursorPainter::styleAt(int style)
{
    const QColor white(0xFF, 0xFF, 0xFF);
    const QColor black(0x11, 0x11, 0x11);
    // Values follow the field order of Style. An empty second colour is an invalid QColor, which
    // the renderer takes as a flat fill; the last entry alone has a gradient.
    static const Style styles[kStyleCount] = {
        {white, {}, black, QColor(0x2F, 0x80, 0xED), 3, Shape::Classic, true},
        {black, {}, white, QColor(0xF2, 0xC9, 0x4C), 3, Shape::Classic, true},
        {QColor(0x2F, 0x80, 0xED), {}, white, white, 3, Shape::Rounded, true},
        {QColor(0xEB, 0x57, 0x57), {}, white, white, 3, Shape::Rounded, true},
        {QColor(0x27, 0xAE, 0x60), {}, white, white, 3, Shape::Slim, true},
        {QColor(0x9B, 0x51, 0xE0), {}, white, white, 3, Shape::Slim, true},
        {QColor(0xF2, 0x99, 0x4A), {}, QColor(0x3A, 0x24, 0x10), white, 3, Shape::Classic, false},
        {QColor(0xF2, 0xC9, 0x4C), {}, QColor(0x22, 0x22, 0x22), QColor(0x22, 0x22, 0x22), 3, Shape::Rounded, false},
        {white, {}, QColor(0x2F, 0x80, 0xED), QColor(0x2F, 0x80, 0xED), 3.5, Shape::Slim, true},
        {QColor(0x00, 0x00, 0x00), {}, QColor(0xFF, 0x4F, 0xA3), QColor(0xFF, 0x4F, 0xA3), 3, Shape::Slim, false},
        {QColor(0x56, 0xCC, 0xF2), {}, QColor(0x0B, 0x3C, 0x5D), QColor(0x0B, 0x3C, 0x5D), 3, Shape::Rounded, true},
        {QColor(0xFF, 0x6B, 0x9A), {}, white, white, 3, Shape::Classic, true},
        {QColor(0x33, 0x3D, 0x4A), {}, QColor(0x9F, 0xB3, 0xC8), QColor(0x9F, 0xB3, 0xC8), 2.5, Shape::Rounded, false},
        {white, {}, black, black, 5, Shape::Rounded, false},
        {QColor(0x6F, 0xCF, 0x97), {}, QColor(0x1E, 0x4D, 0x36), QColor(0x1E, 0x4D, 0x36), 3, Shape::Slim, true},
        {QColor(0x7F, 0x5A, 0xF0), QColor(0x2C, 0xB1, 0xBC), white, white, 3, Shape::Classic, true},
    };
    return styles[style];
}

QImage CursorPainter::paint(int style, const QString& fileName) const
{
    const Style s = styleAt(style);
    // Only the text before the first dot counts, so "Arrow.png" and "Arrow" paint the same
    // picture.
    const QString kind = fileName.section(QLatin1Char('.'), 0, 0);
    // The size given with each kind is its box in design units and sets the picture's width: 40 of
    // 64 units at a height of 128 pixels give 80 pixels.
    if (kind == QLatin1String("Arrow"))
        return render(s, arrow(s.shape), {40, kUnits});
    if (kind == QLatin1String("Pointer")) {
        // Style 0 keeps the finger upright, its tip at 24 / 56 = 0.43 of the width. For the others
        // the tip (24, 4) is moved to the origin, the hand turned by 40 degrees about it, and the
        // tip set down at (3, 3), where the arrows have theirs.
        if (style == 0)
            return render(s, pointingHand(), {56, kUnits});
        // Tilted so that the fingertip, now at the top-left, is the hot spot.
        const QPainterPath tilted = QTransform().translate(3, 3).rotate(-40).translate(-24, -4).map(pointingHand());
        return render(s, tilted, {60, kUnits});
    }
    if (kind == QLatin1String("Text"))
        return render(s, textBeam(), {13, kUnits});
    if (kind == QLatin1String("Wait"))
        return render(s, hourglass(), {42, kUnits});
    // The mark is passed as the accent, not merged into the arrow, so it gets its own colour and a
    // thinner outline. The box grows from 40 to 64 units to hold it.
    if (kind == QLatin1String("Help"))
        return render(s, arrow(s.shape), {64, kUnits}, QTransform().translate(50, 22).map(questionMark()));
    if (kind == QLatin1String("Progress"))
        return render(s, arrow(s.shape), {64, kUnits}, QTransform().translate(48, 48).map(spinner(10)));
    if (kind == QLatin1String("OpenHand"))
        return render(s, hand(true), {kUnits, kUnits});
    if (kind == QLatin1String("ClosedHand"))
        return render(s, hand(false), {kUnits, kUnits});
    if (kind == QLatin1String("Cross"))
        return render(s, centredIn64(crosshair()), {kUnits, kUnits});
    if (kind == QLatin1String("No"))
        return render(s, centredIn64(notAllowed()), {kUnits, kUnits});
    // The tips lie 17 + 11 = 28 units from the centre, so the arrow spans 4 to 60 and leaves room
    // for the outline.
    if (kind == QLatin1String("SizeWE"))
        return render(s, centredIn64(doubleArrow(17, 11, 18)), {kUnits, kUnits});
    if (kind == QLatin1String("SizeNS"))
        return render(s, centredIn64(doubleArrow(17, 11, 18), 90), {kUnits, kUnits});
    // 45 degrees turns the right-hand tip to the lower right, which gives the NW-SE line; -45
    // gives the other diagonal.
    if (kind == QLatin1String("SizeNWSE"))
        return render(s, centredIn64(doubleArrow(15, 11, 18), 45), {kUnits, kUnits});
    if (kind == QLatin1String("SizeNESW"))
        return render(s, centredIn64(doubleArrow(15, 11, 18), -45), {kUnits, kUnits});
    // The second arrow is turned before the union, so the two shafts merge into one cross.
    if (kind == QLatin1String("SizeAll"))
        return render(s, centredIn64(unite({doubleArrow(15, 10, 16), QTransform().rotate(90).map(doubleArrow(15, 10, 16))})),
                      {kUnits, kUnits});
    // An unknown kind gives a null image, which callers can test with isNull().
    return {};
}

QImage CursorPainter::thumbnail(int style) const
{
    // The set's arrow beside its pointing hand, on a transparent square.
    const QImage arrowImage = paint(style, QStringLiteral("Arrow.png"));
    // Painted at full height and shrunk when drawn, so the thumbnail shows the same shapes as the
    // real cursors.
    const QImage handImage = paint(style, QStringLiteral("Pointer.png"));
    QImage image(m_height, m_height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double scale = 0.7;
    painter.drawImage(QRectF(m_height * 0.04, m_height * 0.05, arrowImage.width() * scale, arrowImage.height() * scale),
                      arrowImage);
    // Drawn second and therefore on top: the arrow's picture ends near 0.04 + 0.625 * 0.7 = 0.48
    // of the width, while this one begins at 0.42. Its lower edge is at 0.25 + 0.7 = 0.95.
    painter.drawImage(QRectF(m_height * 0.42, m_height * 0.25, handImage.width() * scale, handImage.height() * scale),
                      handImage);
    return image;
}

// All three shapes have their tip at (3, 3). Half of the widest outline, 5 / 2 = 2.5 units, still
// fits between the tip and the picture's edge; a tip nearer the corner would be cut off.
QPainterPath CursorPainter::arrow(Shape shape) const
{
    switch (shape) {
    case Shape::Slim:
        return polygon({{3, 3}, {3, 50}, {13, 40.5}, {20, 56}, {26.5, 53}, {19.5, 38}, {33, 37}});
    case Shape::Rounded:
        // No tail: a broad head with a notch, the outline drawn with round corners.
        return polygon({{3, 3}, {3, 46}, {15, 36}, {29, 38}});
    case Shape::Classic:
        break;
    }
    return polygon({{3, 3}, {3, 47}, {14, 37}, {21, 53}, {28.5, 50}, {21.5, 34.5}, {36, 34}});
}

// The fingers reach down into the palm and the thumb starts inside it, which makes the union a
// single piece. Corner radii of half a finger's width give round fingertips.
QPainterPath CursorPainter::pointingHand()
{
    // Index finger up with its tip at (24, 4); the design box is 56 x 64 units.
    return unite({
        roundedRect(19.5, 4, 9, 34, 4.5),                 // index finger
        roundedRect(28, 22, 8, 20, 4),                    // folded fingers
        roundedRect(35.5, 24, 8, 18, 4),
        roundedRect(43, 27, 7.5, 16, 3.75),
        roundedRect(15, 34, 35.5, 24, 9),                 // palm
        stroked(segment({20, 46}, {9, 33}), 8.5), // thumb
    });
}

QPainterPath CursorPainter::hand(bool open)
{
    if (open) {
        return unite({
            roundedRect(16, 10, 7.5, 30, 3.75),
            roundedRect(24.5, 4, 7.5, 34, 3.75),
            roundedRect(33, 6, 7.5, 32, 3.75),
            roundedRect(41.5, 12, 7, 28, 3.5),
            roundedRect(14, 30, 35, 28, 10),
            stroked(segment({18, 44}, {6, 30}), 8),
        });
    }
    // The closed hand is lower and shorter: its fingers start at 18 to 22 units instead of 4 to
    // 12, and just their knuckles show above the palm.
    return unite({
        roundedRect(17, 20, 8, 14, 4),
        roundedRect(25, 18, 8, 16, 4),
        roundedRect(33, 19, 8, 15, 4),
        roundedRect(41, 22, 7, 13, 3.5),
        roundedRect(15, 27, 34, 29, 10),
        stroked(segment({18, 42}, {11, 33}), 8),
    });
}

QPainterPath CursorPainter::doubleArrow(double shaft, double headLength, double headWidth)
{
    // Horizontal, centred on the origin; rotated into the other directions by the caller.
    const double tip = shaft + headLength;
    // The shaft runs one unit into each head, since shapes that merely touch could keep a seam.
    // With a shaft of 17 it covers -18 to 18, and the heads begin at 17.
    return unite({
        roundedRect(-shaft - 1, -2.75, 2 * shaft + 2, 5.5, 0),
        polygon({{-tip, 0}, {-shaft, -headWidth / 2}, {-shaft, headWidth / 2}}),
        polygon({{tip, 0}, {shaft, -headWidth / 2}, {shaft, headWidth / 2}}),
    });
}

QPainterPath CursorPainter::questionMark()
{
    QPainterPath hook;
    // Moving to the arc's start first keeps arcTo from joining it to the origin by a line. Qt
    // counts angles anticlockwise, so -250 runs from the left end over the top to the lower right,
    // and the line then leads back to the middle above the dot.
    hook.arcMoveTo(QRectF(-7, -9, 14, 14), 180);
    hook.arcTo(QRectF(-7, -9, 14, 14), 180, -250);
    hook.lineTo(0, 8);
    QPainterPath dot;
    dot.addEllipse(QPointF(0, 15), 3, 3);
    return unite({stroked(hook, 5), dot});
}

QPainterPath CursorPainter::spinner(double radius)
{
    QPainterPath dots;
    for (int i = 0; i < 8; ++i) {
        const double angle = i * M_PI / 4;
        const double size = 1.6 + 0.35 * i;
        dots.addEllipse(QPointF(radius * std::cos(angle), radius * std::sin(angle)), size, size);
    }
    return dots;
}

QPainterPath CursorPainter::textBeam()
{
    // The stem stands near the left edge, where the renderer puts the beam's hot spot.
    QPainterPath left(QPointF(2, 5));
    // This stroke holds the left serifs and the whole stem. The right serifs end at (6, 9) and (6,
    // 55), on the stem, so the three strokes unite into one shape from x = 0 to 12.
    left.quadTo(QPointF(6, 5), QPointF(6, 9));
    left.lineTo(6, 55);
    left.quadTo(QPointF(6, 59), QPointF(2, 59));
    QPainterPath rightTop(QPointF(10, 5));
    rightTop.quadTo(QPointF(6, 5), QPointF(6, 9));
    QPainterPath rightFoot(QPointF(6, 55));
    rightFoot.quadTo(QPointF(6, 59), QPointF(10, 59));
    return unite({stroked(left, 4), stroked(rightTop, 4), stroked(rightFoot, 4)});
}

QPainterPath CursorPainter::hourglass()
{
    return unite({
        roundedRect(3, 3, 34, 6, 2),
        roundedRect(3, 55, 34, 6, 2),
        polygon({{7, 9}, {33, 9}, {22.5, 32}, {33, 55}, {7, 55}, {17.5, 32}}),
    });
}

QPainterPath CursorPainter::crosshair()
{
    return unite({roundedRect(-24, -2.5, 48, 5, 1), roundedRect(-2.5, -24, 5, 48, 1)});
}

QPainterPath CursorPainter::notAllowed()
{
    // The ring is 24 - 17 = 7 units thick, like the bar. The bar reaches 20 units each way, so its
    // ends finish inside the ring without showing beyond it.
    QPainterPath ring;
    ring.addEllipse(QPointF(0, 0), 24, 24);
    QPainterPath hole;
    hole.addEllipse(QPointF(0, 0), 17, 17);
    const QPainterPath bar = QTransform().rotate(45).map(roundedRect(-20, -3.5, 40, 7, 0));
    return unite({ring.subtracted(hole), bar});
}

// Paints in a fixed order: shadow, body, accent. Later parts cover earlier ones, so the shadow
// shows just where it sticks out below and to the right.
QImage CursorPainter::render(const Style& style, const QPainterPath& body, QSizeF units, const QPainterPath& accent) const
{
    const double scale = m_height / kUnits;
    QImage image(qRound(units.width() * scale), m_height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates and pen widths are design units, so outlines grow with the picture.
    painter.scale(scale, scale);
    if (style.shadow)
        painter.fillPath(QTransform::fromTranslate(1.2, 1.8).map(body), QColor(0, 0, 0, 70));
    // The pen is centred on the edge: half the outline lies outside the body and half covers its
    // fill.
    painter.setPen(QPen(style.outline, style.outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (style.fillEnd.isValid()) {
        QLinearGradient gradient(body.boundingRect().topLeft(), body.boundingRect().bottomRight());
        gradient.setColorAt(0, style.fill);
        gradient.setColorAt(1, style.fillEnd);
        painter.setBrush(gradient);
    } else {
        painter.setBrush(style.fill);
    }
    painter.drawPath(body);
    if (!accent.isEmpty()) {
        painter.setPen(QPen(style.outline, style.outlineWidth * 0.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // An accent in the outline's colour would melt into its own outline, so the body's fill is
        // used instead. Style 2 has white for both and gets a blue mark; style 0 keeps its blue
        // accent inside a black outline.
        painter.setBrush(style.accent == style.outline ? style.fill : style.accent);
        painter.drawPath(accent);
    }
    return image;
}
