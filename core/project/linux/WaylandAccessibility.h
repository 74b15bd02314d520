#pragma once

#include <QString>

namespace MouseTrack {

// The accessibility permission on a Wayland desktop is about the clicks: no portal reports
// them, the kernel's input devices do, to members of the `input` group. Without it clicks
// outside X11 windows make no zoom steps; positions and cursors are recorded either way.
class WaylandAccessibility
{
public:
    static bool granted(const QString& deviceFolder);
    // Nothing can be asked for: says once how the user gets there.
    static bool request(const QString& deviceFolder);
};

} // namespace MouseTrack
