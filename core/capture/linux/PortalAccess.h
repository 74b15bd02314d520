#pragma once

#include "capture/ScreenCapture.h"

// What the desktop's portal has said, in this process, of recording the screen: granted once a
// session started, denied when the user refused in the chooser, else not determined (unless a
// restore token kept from an earlier choice says the user allowed it then). Any thread.
class PortalAccess
{
public:
    PortalAccess() = delete;

    static ScreenCapture::AccessState state();
    static void recordGranted();
    static void recordRefused();
};
