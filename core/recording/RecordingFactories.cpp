// The one place that chooses the platform layer of the recording engine.
#include "recording/DesktopSettings.h"
#include "recording/linux/GSettingsDesktopSettings.h"

std::unique_ptr<DesktopSettings> DesktopSettings::create()
{
    return GSettingsDesktopSettings::forCurrentDesktop();
}
