#pragma once

#include "compose/GPUFrame.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <memory>

// The canvas background of a composer: a picture file or a plain colour, as a GPU frame for
// composition on the compositor or as an image for the software path.
struct BackgroundSourceInfo {
    QString sourceKey; // the picture's path, or "color:<colour>"
    std::unique_ptr<GPUFrame> frame;
    QImage image;
    QColor color; // valid for a plain colour: drawn by clearing the canvas with it
};
