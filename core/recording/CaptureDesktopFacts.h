#pragma once

#include "capture/ScreenCapture.h"

#include <QString>

#include <functional>

// What the recorder asks of the desktop about recording the screen, as the screen capture
// answers it; tests give answers of their own. Every call returns at once.
struct CaptureDesktopFacts
{
    std::function<ScreenCapture::WindowPicking()> windowPicking;
    std::function<QString()> windowPickingNote;
    std::function<bool()> leavesOwnWindowsOut;
    std::function<bool()> choosesOnDesktop;
    std::function<void(const QString& screenName)> forgetDisplayChoice;
    std::function<void()> forgetWindowChoice;

    // The screen capture's own answers.
    static CaptureDesktopFacts platform();
};
