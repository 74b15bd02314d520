#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <QtGlobal>

// Which recorded picture stands for a moment: the one stamped nearest to it, a tie going to the
// later one. Recorded pictures are stamped in whole milliseconds, so a picture stamped 99 stands
// for 100; taking the first picture at or after the moment would skip it and show its
// predecessor twice.
namespace NearestFrame {

// Half the stream's frame interval in milliseconds; 0 when the stream names no frame rate
// (then the picture at or after the moment is taken, as before).
double halfIntervalMs(const AVStream* stream);

// Stamps at an exact frame rate make ties at whole milliseconds (60 fps: every third picture
// begins at one), and stamps held as floats miss them by a rounding error either way. A
// difference this small is a tie.
constexpr double kTieMs = 1e-3;

// True when a picture stamped ptsMs is the one for momentMs or a later one, so that the
// pictures before it are not.
inline bool reaches(double ptsMs, double momentMs, double halfMs)
{
    return halfMs > 0 ? ptsMs - momentMs > kTieMs - halfMs : ptsMs >= momentMs;
}

// True when a picture stamped ptsMs has begun to stand at momentMs (pictures show from here on
// until the next one begins).
inline bool begun(double ptsMs, double momentMs, double halfMs)
{
    return ptsMs - momentMs <= halfMs + kTieMs;
}

// The first whole millisecond at which a picture stamped ptsMs has begun.
qint64 firstMomentMs(double ptsMs, double halfMs);

} // namespace NearestFrame
