#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where the recording bar waits while a recording runs, where the program's own windows are
// in the recorded picture (a screen-cast portal's stream): outside the recorded area, on its
// screen where room is left there, else on another screen; where nothing is left, on the
// recorded screen, in the picture. The recorded area's border, likewise, frames it from outside
// or is not shown. Logical desktop coordinates throughout.
class RecordingBarPlacement
{
public:
    // The bar's usual corner: bottom right of a screen, this far above its bottom edge.
    static constexpr int kBottomMargin = 40;
    // Room kept between the bar and the recorded area: its frame, which lies just outside it.
    static constexpr int kGap = 12;

    struct Place
    {
        bool placed = false;    // false: the usual rule places the bar (nothing to keep clear of)
        QPoint topLeft;
        bool inPicture = false; // the bar will be in the recording
    };

    // area: what is recorded; empty when nothing on the desktop is (a window the desktop
    // streams alone). ownWindowsRecorded false: the capture leaves the bar out anyway.
    static Place place(const QList<QRect>& screens, const QRect& area, const QSize& bar, bool ownWindowsRecorded);
    struct Border
    {
        bool shown = true;
        bool frameOutside = false; // the frame lies just outside the area, not across its edge
    };
    // Where the capture records our windows, a whole screen leaves no room for the border.
    static Border border(const QList<QRect>& screens, const QRect& area, bool ownWindowsRecorded);
    // The usual corner of that screen.
    static QPoint corner(const QRect& screen, const QSize& bar);
};
