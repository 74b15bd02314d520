#pragma once

#include <QColor>
#include <QtGlobal>

// The colours the seconds window gives its seconds: twelve hues in an order where each
// second's hue lies far from the one before, so a frame's colour names its second (modulo 12)
// after scaling and lossy coding.
namespace SecondsColours {

constexpr int kCount = 12;

inline QColor colour(qint64 second)
{
    const int index = int(((second % kCount) + kCount) % kCount);
    return QColor::fromHsv((index * 5 % kCount) * 30, 210, 235);
}

// The second (modulo 12) whose colour lies nearest; -1 when none lies within the tolerance
// (a mix of two, the number drawn over it, a picture of something else).
inline int nearest(const QColor& seen, int tolerance = 45)
{
    int best = -1;
    int bestDistance = tolerance * tolerance + 1;
    for (int i = 0; i < kCount; ++i) {
        const QColor c = colour(i);
        const int dr = c.red() - seen.red();
        const int dg = c.green() - seen.green();
        const int db = c.blue() - seen.blue();
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

} // namespace SecondsColours
