// The one place that chooses the platform layer of the recording engine.
#include "DesktopSettings.h"
#include "GSettingsDesktopSettings.h"

std::unique_ptr<DesktopSettings> DesktopSettings::create()
{
    return GSettingsDesktopSettings::forCurrentDesktop();
}
