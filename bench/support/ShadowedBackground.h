#pragma once

// Still pictures an ffmpeg graph takes in once to draw what our compositor draws every frame:
// the masks of rounded layers, and the background with the layers' soft shadows already cast
// (the layers stand still, so the graph needs them only once).
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

#include <algorithm>
#include <vector>

namespace ShadowedBackground {

// A layer that casts a shadow: where it sits (output pixels), its corner radius (times half
// the shorter side) and how far down its shadow falls.
struct Caster
{
    QRect rect;
    double cornerRadius = 0;
    int offsetY = 0;
};

inline QPainterPath roundedPath(const QRectF& rect, double cornerRadius)
{
    const double r = cornerRadius * std::min(rect.width(), rect.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

// White where the layer shows, black outside its rounded corners.
inline QImage roundedMask(QSize size, double cornerRadius)
{
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedPath(QRectF(QPointF(0, 0), size), cornerRadius), Qt::white);
    return mask;
}

// Three box blurs of the alpha channel each way, close to a Gaussian.
inline void blurAlpha(QImage& image, int radius)
{
    const int w = image.width();
    const int h = image.height();
    std::vector<int> alpha(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            alpha[std::size_t(y) * w + x] = qAlpha(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]);
    std::vector<int> line(std::max(w, h));
    for (int pass = 0; pass < 6; ++pass) {
        const bool rows = pass % 2 == 0;
        const int lines = rows ? h : w;
        const int length = rows ? w : h;
        for (int l = 0; l < lines; ++l) {
            const auto at = [&](int i) -> int& {
                return rows ? alpha[std::size_t(l) * w + i] : alpha[std::size_t(i) * w + l];
            };
            for (int i = 0; i < length; ++i)
                line[i] = at(i);
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += line[std::clamp(i, 0, length - 1)];
            for (int i = 0; i < length; ++i) {
                at(i) = sum / (2 * radius + 1);
                sum += line[std::min(i + radius + 1, length - 1)] - line[std::max(i - radius, 0)];
            }
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = qPremultiply(qRgba(0, 0, 0, alpha[std::size_t(y) * w + x]));
}

// The background colour with a soft shadow (blurred by about blurRadius pixels) under each
// caster.
inline QImage picture(QSize size, const QColor& colour, const QList<Caster>& casters, int blurRadius)
{
    QImage shadows(size, QImage::Format_ARGB32_Premultiplied);
    shadows.fill(Qt::transparent);
    {
        QPainter painter(&shadows);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const Caster& caster : casters)
            painter.fillPath(roundedPath(QRectF(caster.rect.translated(0, caster.offsetY)), caster.cornerRadius),
                             QColor(0, 0, 0, 150));
    }
    blurAlpha(shadows, blurRadius);
    QImage background(size, QImage::Format_ARGB32_Premultiplied);
    background.fill(colour);
    QPainter(&background).drawImage(0, 0, shadows);
    return background.convertToFormat(QImage::Format_RGB32);
}

} // namespace ShadowedBackground
