// The one place that chooses the platform back-ends behind the project's interfaces.
#include "capture/SessionType.h"
#include "project/CursorTypeDetection.h"
#include "project/PointerInput.h"
#include "project/linux/EvdevDeviceFolder.h"
#include "project/linux/WaylandAccessibility.h"
#include "project/linux/WaylandPointerInput.h"
#include "project/linux/X11Accessibility.h"
#include "project/linux/X11PointerInput.h"

// The session type is asked on every call, and any type other than Wayland gets the X11 input. The
// caller owns the result.
std::unique_ptr<MouseTrack::PointerInput> MouseTrack::PointerInput::create()
{
    if (currentSessionType() == SessionType::Wayland)
        return std::make_unique<MouseTrack::WaylandPointerInput>(EvdevDeviceFolder::path());
    return std::make_unique<MouseTrack::X11PointerInput>();
}

// Branches on the same session type as create(), with the same evdev folder on Wayland, so the
// answer concerns the input create() would build.
bool MouseTrack::hasAccessibilityPermission()
{
    if (currentSessionType() == SessionType::Wayland)
        return WaylandAccessibility::granted(EvdevDeviceFolder::path());
    return X11Accessibility::granted();
}

bool MouseTrack::requestAccessibilityPermissionIfNeeded()
{
    // Wayland's request needs the device folder; X11's takes no argument.
    if (currentSessionType() == SessionType::Wayland)
        return WaylandAccessibility::request(EvdevDeviceFolder::path());
    return X11Accessibility::request();
}
