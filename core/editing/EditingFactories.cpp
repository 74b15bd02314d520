// The one place that chooses the platform layer of the editor's preview.
#include "editing/SoundOutputLatency.h"
#include "editing/SoundServerLoss.h"
#include "editing/linux/PulseServerLoss.h"
#include "editing/linux/PulseStreamLatency.h"

std::unique_ptr<SoundOutputLatency> SoundOutputLatency::forBackend(ma_backend backend)
{
    if (backend == ma_backend_pulseaudio)
        return std::make_unique<PulseStreamLatency>();
    return nullptr;
}

std::unique_ptr<SoundServerLoss> SoundServerLoss::forBackend(ma_backend backend)
{
    if (backend == ma_backend_pulseaudio)
        return std::make_unique<PulseServerLoss>();
    return nullptr;
}
