#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Paints the built-in cursor sets. Every image is drawn where the cursor renderer expects its
// hot spot: the arrow-like kinds (arrow, wait, help, progress, the hands) at the top-left
// corner, the text beam at the middle of the left edge, cross, resize, move and not-allowed
// at the centre, and the pointing hand of set "000" with its fingertip at (0.428, 0.09) of
// the picture; the other sets' pointing hands point to the top-left corner.
class CursorPainter
{
public:
    static constexpr int kStyleCount = 16;

    // Image height in pixels; the renderer scales every kind to the same height.
    explicit CursorPainter(int height);

    static QStringList fileNames(); // "Arrow.png" ... "SizeAll.png"
    QImage paint(int style, const QString& fileName) const;
    QImage thumbnail(int style) const;

private:
    enum class Shape { Classic, Slim, Rounded };
    struct Style
    {
        QColor fill;
        QColor fillEnd; // invalid for a flat fill
        QColor outline;
        QColor accent;
        double outlineWidth;
        Shape shape;
        bool shadow;
    };

    static Style styleAt(int style);
    QPainterPath arrow(Shape shape) const;
    static QPainterPath hand(bool open);
    static QPainterPath pointingHand();
    static QPainterPath doubleArrow(double shaft, double headLength, double headWidth);
    static QPainterPath questionMark();
    static QPainterPath spinner(double radius);
    static QPainterPath textBeam();
    static QPainterPath hourglass();
    static QPainterPath crosshair();
    static QPainterPath notAllowed();

    // Draws `body` (in 64-unit design space) into an image `units` big, scaled to the height.
    QImage render(const Style& style, const QPainterPath& body, QSizeF units, const QPainterPath& accent = {}) const;

    int m_height;
};
