#pragma once

#include "capture/WindowEnumerationDiagnostics.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class WindowInfo;

// The windows a user can pick for recording, with thumbnails and icons.
class WindowUtilsX11
{
public:
    using WindowEnumerationDiagnostics = ::WindowEnumerationDiagnostics;

    static constexpr int kMinSide = 40;
    static constexpr int kThumbnailWidth = 400;
    static constexpr int kThumbnailHeight = 300;

    // New parentless objects that the caller takes over; empty on failure. Call on the GUI thread.
    static QList<WindowInfo*> getAvailableWindows(WindowEnumerationDiagnostics* diagnostics = nullptr);
    // The top-level window under the pointer, found in the stacking list from the top, with
    // this program's own windows looked through; a new record without pictures that the
    // caller takes over, or null when no pickable window is there. Call on the GUI thread.
    static WindowInfo* getWindowInfoAtCursor();
    // The frames of the shown windows under a point (root coordinates), front first, without
    // desktops, docks, this process's windows and windows with a side under minSide.
    static QList<QRect> getWindowRectsAt(const QPoint& point, int minSide);

    // Whether a window's owner is this program or one of its sibling programs: a name that says
    // so, running from the folder this program runs from.
    static bool isOwnOrSiblingApplication(const QString& ownerName, const QString& windowClass,
                                          const QString& executablePath);
};
