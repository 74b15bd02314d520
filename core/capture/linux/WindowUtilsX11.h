#pragma once

#include <QList>
#include <QString>

class WindowInfo;

// The windows a user can pick for recording, with thumbnails and icons.
class WindowUtilsX11
{
public:
    // Why a list came out empty, and what each rule left out. Filled by one call.
    struct WindowEnumerationDiagnostics
    {
        bool usedScreenCaptureKit = false; // set on every call: the platform's window service was asked (EWMH here); the name is what the device manager reads
        bool attempted = false;
        bool permissionDenied = false;
        bool timedOut = false;
        bool failed = false;
        bool offscreenEnabled = false;
        QString errorText;
        int raw = 0;
        int kept = 0;
        int skipOwner = 0;
        int skipBounds = 0;
        int skipWindowId = 0;
        int skipSelfProcess = 0;
        int skipSiblingApp = 0;
        int skipMissingThumbnail = 0;
    };

    static constexpr int kMinSide = 40;
    static constexpr int kThumbnailWidth = 400;
    static constexpr int kThumbnailHeight = 300;

    // New parentless objects that the caller takes over; empty on failure. Call on the GUI thread.
    static QList<WindowInfo*> getAvailableWindows(WindowEnumerationDiagnostics* diagnostics = nullptr);
    // The top-level window under the pointer, found in the stacking list from the top, with
    // this program's own windows looked through; a new record without pictures that the
    // caller takes over, or null when no pickable window is there. Call on the GUI thread.
    static WindowInfo* getWindowInfoAtCursor();

    // Whether a window's owner is this program or one of its sibling programs: a name that says
    // so, running from the folder this program runs from.
    static bool isOwnOrSiblingApplication(const QString& ownerName, const QString& windowClass,
                                          const QString& executablePath);
};
