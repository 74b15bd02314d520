/*
 * Keeps the portal's latest verdict in one process-wide atomic, so whichever of grant or refusal
 * was recorded last wins, and falls back on kept restore tokens while nothing is recorded.
 */
#include "capture/linux/PortalAccess.h"

#include "capture/linux/RestoreTokenStore.h"

#include <atomic>

namespace {
std::atomic<ScreenCapture::AccessState> g_said{ScreenCapture::AccessState::NotDetermined};
}

ScreenCapture::AccessState PortalAccess::state()
{
    // Read once, so the value tested is the value returned.
    const ScreenCapture::AccessState said = g_said.load();
    if (said != ScreenCapture::AccessState::NotDetermined)
        return said;
    return RestoreTokenStore::hasAny() ? ScreenCapture::AccessState::Granted : ScreenCapture::AccessState::NotDetermined;
}

void PortalAccess::recordGranted()
{
    g_said = ScreenCapture::AccessState::Granted;
}

void PortalAccess::recordRefused()
{
    g_said = ScreenCapture::AccessState::Denied;
}
