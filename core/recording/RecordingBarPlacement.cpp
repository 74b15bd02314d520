/*
 * Finds a spot for the recording bar where it stays out of the recorded picture, and decides on
 * the border around the area. Both answers start from the screen that holds most of the area. The
 * bar tries that screen's corner, then the area's four sides, then another screen, and lands
 * inside the picture only when all of these fail. Nothing is kept between calls.
 */
#include "recording/RecordingBarPlacement.h"

namespace {
// Index of the screen with the largest overlap; on a tie the earlier one wins, and -1 means that
// no screen overlaps the area.
int screenOf(const QList<QRect>& screens, const QRect& area)
{
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect overlap = screens.at(i).intersected(area);
        const qint64 size = qint64(overlap.width()) * overlap.height();
        if (size > bestArea) {
            best = i;
            bestArea = size;
        }
    }
    return best;
}

// Centred on one side of the area, held inside the screen along that side.
QList<QPoint> besideArea(const QRect& screen, const QRect& area, const QSize& bar, int gap)
{
    // Uses left plus width because QRect::right() is one less. With a screen 0 to 1920, a 400 wide
    // bar and an area at 1700 that is 200 wide, the centred x of 1600 is pulled back to 1520.
    const auto alongX = [&](int x) { return qBound(screen.left(), x, screen.left() + screen.width() - bar.width()); };
    const auto alongY = [&](int y) { return qBound(screen.top(), y, screen.top() + screen.height() - bar.height()); };
    const int centreX = alongX(area.left() + (area.width() - bar.width()) / 2);
    const int centreY = alongY(area.top() + (area.height() - bar.height()) / 2);
    return {
        QPoint(centreX, area.top() + area.height() + gap), // below
        QPoint(centreX, area.top() - gap - bar.height()),  // above
        QPoint(area.left() + area.width() + gap, centreY), // right
        QPoint(area.left() - gap - bar.width(), centreY),  // left
    };
}
}

QPoint RecordingBarPlacement::corner(const QRect& screen, const QSize& bar)
{
    return QPoint(screen.left() + screen.width() - bar.width(),
                  screen.top() + screen.height() - bar.height() - kBottomMargin);
}

RecordingBarPlacement::Place RecordingBarPlacement::place(const QList<QRect>& screens, const QRect& area,
                                                          const QSize& bar, bool ownWindowsRecorded)
{
    Place result;
    const int recorded = screenOf(screens, area);
    if (!ownWindowsRecorded || area.isEmpty() || recorded < 0)
        return result;
    result.placed = true;
    // The side candidates lie exactly kGap away, so they touch this grown rectangle without
    // intersecting it.
    const QRect keptClear = area.adjusted(-kGap, -kGap, kGap, kGap);
    const QRect screen = screens.at(recorded);
    const auto fits = [&](const QPoint& topLeft) {
        const QRect barRect(topLeft, bar);
        return screen.contains(barRect) && !barRect.intersects(keptClear);
    };
    // The usual corner first, so that the bar stays where a user knows it when it can.
    QList<QPoint> candidates{corner(screen, bar)};
    candidates += besideArea(screen, area, bar, kGap);
    for (const QPoint& candidate : candidates) {
        if (fits(candidate)) {
            result.topLeft = candidate;
            return result;
        }
    }
    for (int i = 0; i < screens.size(); ++i) {
        // An area can span screens, so one it reaches into is passed over too.
        if (i != recorded && !screens.at(i).intersects(area) && screens.at(i).width() >= bar.width()
            && screens.at(i).height() >= bar.height()) {
            result.topLeft = corner(screens.at(i), bar);
            return result;
        }
    }
    result.topLeft = corner(screen, bar);
    result.inPicture = true;
    return result;
}

RecordingBarPlacement::Border RecordingBarPlacement::border(const QList<QRect>& screens, const QRect& area,
                                                            bool ownWindowsRecorded)
{
    if (!ownWindowsRecorded)
        return {};
    const int recorded = screenOf(screens, area);
    // An area covering its whole screen leaves no pixel of that screen outside it.
    if (area.isEmpty() || recorded < 0 || area.contains(screens.at(recorded)))
        return {false, false};
    return {true, true};
}
