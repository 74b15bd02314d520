#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

// Paints the built-in wallpapers: soft gradients and shapes, each number its own palette and
// motif. Deterministic, so the committed pictures can be checked against this code.
class WallpaperPainter
{
public:
    static constexpr int kCount = 34;

    explicit WallpaperPainter(QSize size);

    // Wallpaper 1 to kCount.
    QImage paint(int number) const;

private:
    struct Palette
    {
        QColor base;
        QColor first;
        QColor second;
        QColor third;
    };

    static Palette paletteFor(int number);
    void paintGlow(QImage& image, const Palette& palette, int number) const;
    void paintAurora(QImage& image, const Palette& palette, int number) const;
    void paintWaves(QImage& image, const Palette& palette, int number) const;
    void paintRings(QImage& image, const Palette& palette, int number) const;
    void paintFacets(QImage& image, const Palette& palette, int number) const;
    void paintCorners(QImage& image, const Palette& palette) const;

    QSize m_size;
};
