#pragma once

namespace MouseTrack {

// The accessibility permission on X11: there is none to ask for, every client may read the
// pointer, its buttons and the cursor.
class X11Accessibility
{
public:
    static bool granted();
    static bool request();
};

} // namespace MouseTrack
