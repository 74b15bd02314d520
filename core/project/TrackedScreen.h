#pragma once

#include <QRect>
#include <QString>

namespace MouseTrack {

// The tracker's record of one screen, taken when the screens are detected.
struct TrackedScreen
{
    int index = -1;         // position in the platform's screen list
    QRect geometry;         // logical pixels of the virtual desktop
    QString name;           // stable identity: unique among the detected screens
    bool primary = false;
    double devicePixelRatio = 1.0;
};

} // namespace MouseTrack
