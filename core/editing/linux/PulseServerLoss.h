#pragma once

#include "editing/SoundServerLoss.h"

// Asks the connection that miniaudio's PulseAudio context keeps to the server (the one it
// lists devices on), without waiting: its main loop runs once, so a closed socket is seen.
class PulseServerLoss : public SoundServerLoss
{
public:
    bool hasEnded(ma_context& context) override;
};
