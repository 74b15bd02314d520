#pragma once

#include <QRectF>
#include <QSize>
#include <QSizeF>

// Where a picture goes inside the preview item and which part of it is shown.
struct PreviewOutputGeometry {
    enum class Fit {
        PreserveAspectFit = 0,
        PreserveAspectCrop = 1,
        Stretch = 2,
        // The centre square of the picture in the centred square of the item.
        CenterSquare = 3,
    };

    QRectF target; // item coordinates
    QRectF source; // picture pixels

    // All zero when the picture or the item has no area.
    static PreviewOutputGeometry compute(Fit fit, QSize frame, QSizeF item);
};
