#pragma once

#include <QString>

// Why a window list came out empty, and what each rule left out. Filled by one call.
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
