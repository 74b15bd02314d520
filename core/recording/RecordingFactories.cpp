// The one place that chooses the platform layer of the recording engine.
#include "recording/DesktopSettings.h"
#include "recording/FreedMemory.h"
#include "recording/linux/GSettingsDesktopSettings.h"
#include "recording/linux/GlibcMalloc.h"

std::unique_ptr<DesktopSettings> DesktopSettings::create()
{
    return GSettingsDesktopSettings::forCurrentDesktop();
}

void FreedMemory::giveLargeBlocksBackWhenFreed()
{
    GlibcMalloc::mapBlocksFrom(kLargeBlockBytes);
}

void FreedMemory::release()
{
    GlibcMalloc::trim();
}
