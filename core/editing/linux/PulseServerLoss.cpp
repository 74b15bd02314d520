/*
 * Polls miniaudio's PulseAudio connection once and reports whether it has failed or been
 * terminated.
 */
#include "editing/linux/PulseServerLoss.h"

#include <pulse/context.h>
#include <pulse/mainloop.h>

bool PulseServerLoss::hasEnded(ma_context& context)
{
    auto* mainloop = static_cast<pa_mainloop*>(context.pulse.pMainLoop);
    auto* connection = static_cast<pa_context*>(context.pulse.pPulseContext);
    // With either handle null there is no connection to judge, so no loss is reported.
    if (!mainloop || !connection)
        return false;
    pa_mainloop_iterate(mainloop, 0, nullptr);
    const pa_context_state_t state = pa_context_get_state(connection);
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}
