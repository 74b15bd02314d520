/*
 * Paints numbered background pictures without any image files. The number alone decides the
 * palette, one of six layouts and the seed for positions and sizes, so a number and a size
 * describe a picture completely. Each layout starts from an image filled with the base colour and
 * draws over it from back to front. Random values are taken from one running sequence per picture,
 * so adding or moving a draw changes those that follow.
 */
#include "WallpaperPainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

// A small fixed pseudo-random sequence, so every run paints the same pictures.
class Sequence
{
public:
    // The multiplication spreads neighbouring picture numbers far apart, so that they do not start
    // with similar values. Unsigned overflow wraps and is wanted here.
    explicit Sequence(quint32 seed)
        : m_state(seed * 2654435761u + 1u)
    {
    }
    double next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        // Drops the low 8 bits, which are the least random in a generator of this kind, and
        // divides the other 24 by 2^24. The result is at least 0 and stays below 1.
        return double(m_state >> 8) / double(1u << 24);
    }
    double between(double low, double high) { return low + (high - low) * next(); }

private:
    quint32 m_state;
};

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// t = 0 gives a and t = 1 gives b; t has to stay in between. The result is opaque whatever alpha
// the inputs had, so transparency must be applied after mixing.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace

WallpaperPainter::WallpaperPainter(QSize size)
    : m_size(size)
{
}

QImage WallpaperPainter::paint(int number) const
{
    const Palette palette = paletteFor(number);
    QImage image(m_size, QImage::Format_RGB32);
    image.fill(palette.base); // shows through the seams of shapes drawn edge to edge

    // Numbers count from 1: 1 is a glow, 6 the corners, 7 a glow again. Number 0 leaves a
    // remainder of -1 and ends in the default branch.
    switch ((number - 1) % 6) {
    case 0:
        paintGlow(image, palette, number);
        break;
    case 1:
        paintAurora(image, palette, number);
        break;
    case 2:
        paintWaves(image, palette, number);
        break;
    case 3:
        paintRings(image, palette, number);
        break;
    case 4:
        paintFacets(image, palette, number);
        break;
    default:
        paintCorners(image, palette);
        break;
    }
    return image;
}

WallpaperPainter::Palette WallpaperPainter::paletteFor(int number)
{
    // Golden-angle steps spread the hues; two in five pictures are dark ones.
    const double hue = std::fmod(200.0 + number * 137.508, 360.0);
    // Pictures 3, 5, 8 and 10 are dark, for example. The cycle of five against six layouts gives
    // each layout both light and dark pictures.
    const bool dark = number % 5 == 0 || number % 5 == 3;
    // Wraps the hue once more, because the offsets below can pass 360: picture 1 has hue 337.5,
    // and its third colour 497.5 - 360 = 137.5.
    auto hsv = [](double h, double s, double v) { return QColor::fromHsvF(float(std::fmod(h, 360.0) / 360.0), float(s), float(v)); };
    Palette palette;
    palette.base = dark ? hsv(hue, 0.55, 0.16) : hsv(hue, 0.35, 0.92);
    palette.first = hsv(hue + 25, dark ? 0.75 : 0.60, dark ? 0.70 : 0.98);
    palette.second = hsv(hue + 80, dark ? 0.70 : 0.55, dark ? 0.60 : 0.95);
    palette.third = hsv(hue + 160, dark ? 0.60 : 0.45, dark ? 0.55 : 1.00);
    return palette;
}

void WallpaperPainter::paintGlow(QImage& image, const Palette& palette, int number) const
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), m_size);
    QLinearGradient sweep(area.topLeft(), area.bottomRight());
    sweep.setColorAt(0, palette.first);
    sweep.setColorAt(0.55, palette.second);
    sweep.setColorAt(1, palette.base);
    painter.fillRect(area, sweep);

    Sequence random(number);
    const QPointF centre(area.width() * random.between(0.2, 0.8), area.height() * random.between(0.2, 0.8));
    QRadialGradient glow(centre, area.width() * 0.45);
    // Both stops share one colour and differ in alpha, so the glow fades without a tint. Beyond
    // the radius the last stop continues, which is why filling the whole area changes nothing
    // outside the circle.
    glow.setColorAt(0, withAlpha(palette.third, 170));
    glow.setColorAt(1, withAlpha(palette.third, 0));
    painter.fillRect(area, glow);
}

void WallpaperPainter::paintAurora(QImage& image, const Palette& palette, int number) const
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), m_size);
    painter.fillRect(area, palette.base);

    Sequence random(number * 7);
    const QColor colours[] = {palette.first, palette.second, palette.third};
    // Six blobs use each colour twice. Centres may lie up to a tenth outside the picture, which
    // leaves some blobs cut by the edge.
    for (int i = 0; i < 6; ++i) {
        const QPointF centre(area.width() * random.between(-0.1, 1.1), area.height() * random.between(-0.1, 1.1));
        QRadialGradient blob(centre, area.width() * random.between(0.25, 0.55));
        blob.setColorAt(0, withAlpha(colours[i % 3], 190));
        blob.setColorAt(1, withAlpha(colours[i % 3], 0));
        painter.fillRect(area, blob);
    }
}

void WallpaperPainter::paintWaves(QImage& image, const Palette& palette, int number) const
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), m_size);
    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0, palette.base);
    sky.setColorAt(1, mix(palette.base, palette.first, 0.5));
    painter.fillRect(area, sky);

    Sequence random(number * 13);
    const QColor colours[] = {palette.first, palette.second, palette.third, palette.first};
    for (int band = 0; band < 4; ++band) {
        // Bands start at 35, 50, 65 and 80 percent of the height, each drawn in front of the one
        // before. Even the lowest trough, 80 + 9 percent, stays inside the picture.
        const double level = area.height() * (0.35 + 0.15 * band);
        const double amplitude = area.height() * random.between(0.04, 0.09);
        const double phase = random.between(0, 6.283);
        const double waves = random.between(1.0, 2.2);
        // The outline starts at the bottom left, follows the wave in steps of 8 pixels and returns
        // along the bottom, so the band is filled down to the edge. 6.283 is a full turn, which
        // makes waves the number of periods across the width.
        QPainterPath path(QPointF(0, area.height()));
        for (int x = 0; x <= area.width(); x += 8)
            path.lineTo(x, level + amplitude * std::sin(phase + waves * 6.283 * x / area.width()));
        path.lineTo(area.width(), area.height());
        path.closeSubpath();
        // Starts at the crest, so the gradient covers the band's full height.
        QLinearGradient fill(0, level - amplitude, 0, area.height());
        fill.setColorAt(0, withAlpha(colours[band], 200));
        fill.setColorAt(1, withAlpha(mix(colours[band], palette.base, 0.5), 230));
        painter.fillPath(path, fill);
    }
}

void WallpaperPainter::paintRings(QImage& image, const Palette& palette, int number) const
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), m_size);
    QRadialGradient backdrop(area.center(), area.width() * 0.7);
    backdrop.setColorAt(0, mix(palette.base, palette.first, 0.35));
    backdrop.setColorAt(1, palette.base);
    painter.fillRect(area, backdrop);

    Sequence random(number * 17);
    const QPointF centre(area.width() * random.between(0.25, 0.75), area.height() * random.between(0.3, 0.7));
    const QColor colours[] = {palette.first, palette.second, palette.third};
    painter.setBrush(Qt::NoBrush);
    for (int ring = 9; ring >= 1; --ring) {
        // Radii step by 11 percent of the height and the pen is 3 percent wide, which leaves 8
        // percent between rings. The largest, at 99 percent, usually runs off the picture.
        const double radius = area.height() * 0.11 * ring;
        painter.setPen(QPen(withAlpha(colours[ring % 3], 120), area.height() * 0.03));
        painter.drawEllipse(centre, radius, radius);
    }
}

void WallpaperPainter::paintFacets(QImage& image, const Palette& palette, int number) const
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int columns = 8;
    const int rows = 5;
    const double cellW = double(m_size.width()) / columns;
    const double cellH = double(m_size.height()) / rows;
    Sequence random(number * 23);
    // A jittered grid split into triangles, each shaded by its place along the diagonal.
    QList<QPointF> points;
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            // Border points stay put so that the grid reaches the picture's edges. Inner ones move
            // by at most 0.3 of a cell, so two neighbours keep at least 0.4 of a cell between them
            // along their shared direction and cannot swap places.
            const bool inner = r > 0 && r < rows && c > 0 && c < columns;
            const double jx = inner ? random.between(-0.3, 0.3) * cellW : 0;
            const double jy = inner ? random.between(-0.3, 0.3) * cellH : 0;
            points.append(QPointF(c * cellW + jx, r * cellH + jy));
        }
    }
    // Has to match the order of the loops above: rows of 9 points, so (2, 3) is point 21.
    auto at = [&](int r, int c) { return points.at(r * (columns + 1) + c); };
    painter.setPen(Qt::NoPen);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QPointF quad[] = {at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c)};
            const QPointF halves[2][3] = {{quad[0], quad[1], quad[2]}, {quad[0], quad[2], quad[3]}};
            for (int half = 0; half < 2; ++half) {
                // t runs from 0 at the top left towards 1. The last cell has (0.875 + 0.8) / 2 =
                // 0.8375, which is 0.675 of the way from the second colour to the base.
                const double t = (double(c) / columns + double(r) / rows) / 2;
                const QColor colour = t < 0.5 ? mix(palette.first, palette.second, t * 2)
                                              : mix(palette.second, palette.base, (t - 0.5) * 2);
                // The halves lean towards different colours by up to 18 percent, which makes the
                // diagonal between them visible.
                painter.setBrush(mix(colour, half ? palette.third : palette.base, random.between(0.0, 0.18)));
                painter.drawPolygon(halves[half], 3);
            }
        }
    }
}

void WallpaperPainter::paintCorners(QImage& image, const Palette& palette) const
{
    // Four corner colours blended across the picture.
    const int width = m_size.width();
    const int height = m_size.height();
    for (int y = 0; y < height; ++y) {
        // Dividing by height - 1 makes the last row exactly 1, so the corners get their pure
        // colours; this needs at least two rows, and the columns likewise.
        const double v = double(y) / (height - 1);
        const QColor left = mix(palette.first, palette.third, v);
        const QColor right = mix(palette.second, palette.base, v);
        // The cast relies on the 32-bit pixel format chosen in paint(); another format would need
        // another way of writing.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = mix(left, right, double(x) / (width - 1)).rgb();
    }
}
