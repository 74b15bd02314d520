/*
 * Points every question of the struct at the matching static ScreenCapture function; a new member
 * needs its line here, since calling an empty std::function throws.
 */
#include "recording/CaptureDesktopFacts.h"

CaptureDesktopFacts CaptureDesktopFacts::platform()
{
    CaptureDesktopFacts facts;
    facts.windowPicking = &ScreenCapture::windowPicking;
    facts.windowPickingNote = &ScreenCapture::windowPickingNote;
    facts.leavesOwnWindowsOut = &ScreenCapture::leavesOwnWindowsOut;
    facts.choosesOnDesktop = &ScreenCapture::choosesOnDesktop;
    facts.forgetDisplayChoice = &ScreenCapture::forgetDisplayChoice;
    facts.forgetWindowChoice = &ScreenCapture::forgetWindowChoice;
    return facts;
}
