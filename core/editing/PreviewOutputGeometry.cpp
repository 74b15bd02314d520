/*
 * Turns a fit mode, a picture size and an item size into two rectangles: the part of the picture
 * to read and where it lands in the item. Comparing the two aspect ratios decides which side is
 * filled and which is centred or cut.
 */
#include "editing/PreviewOutputGeometry.h"

#include <QtMath>

#include <algorithm>

PreviewOutputGeometry PreviewOutputGeometry::compute(Fit fit, QSize frame, QSizeF item)
{
    PreviewOutputGeometry geometry;
    if (fit == Fit::CenterSquare) {
        const int m = std::min(frame.width(), frame.height());
        geometry.source = QRectF((frame.width() - m) / 2, (frame.height() - m) / 2, m, m);
        const qreal s = std::min(item.width(), item.height());
        geometry.target = QRectF((item.width() - s) * 0.5, (item.height() - s) * 0.5, s, s);
        return geometry;
    }
    const qreal w = qRound(item.width());
    const qreal h = qRound(item.height());
    const qreal fw = frame.width();
    const qreal fh = frame.height();
    if (fw <= 0 || fh <= 0 || w <= 0 || h <= 0)
        return geometry;
    const qreal fa = fw / fh;
    const qreal ia = w / h;
    switch (fit) {
    case Fit::Stretch:
        geometry.target = QRectF(0, 0, w, h);
        geometry.source = QRectF(0, 0, fw, fh);
        break;
    case Fit::PreserveAspectFit:
        geometry.source = QRectF(0, 0, fw, fh);
        // A 1920x1080 picture in an 800x800 item is the wider one, so it fills the width and lands
        // at (0, 175) with size 800x450.
        geometry.target = fa > ia ? QRectF(0, (h - w / fa) * 0.5, w, w / fa) : QRectF((w - h * fa) * 0.5, 0, h * fa, h);
        break;
    case Fit::PreserveAspectCrop:
        geometry.target = QRectF(0, 0, w, h);
        // With those same sizes, 420 pixels are cut at the left and at the right, which leaves
        // 1080x1080.
        geometry.source = fa > ia ? QRectF((fw - ia * fh) * 0.5, 0, ia * fh, fh) : QRectF(0, (fh - fw / ia) * 0.5, fw, fw / ia);
        break;
    case Fit::CenterSquare:
        break;
    }
    return geometry;
}
