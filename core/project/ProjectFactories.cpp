// The one place that chooses the platform back-ends behind the project's interfaces.
#include "project/PointerInput.h"
#include "project/linux/X11PointerInput.h"

std::unique_ptr<MouseTrack::PointerInput> MouseTrack::PointerInput::create()
{
    return std::make_unique<MouseTrack::X11PointerInput>();
}
