#pragma once

#include "editing/SoundOutputLatency.h"

#include <chrono>

// The latency PulseAudio reports for the stream miniaudio plays through: what the stream
// holds ahead of the sink, and what the sink holds ahead of the speaker. Runs on miniaudio's
// own main-loop thread (its data callback), the only thread that may touch the stream.
class PulseStreamLatency : public SoundOutputLatency
{
public:
    double pendingMs(ma_device& device) override;

private:
    std::chrono::steady_clock::time_point m_lastAsked;
    double m_lastMs = 0;
};
