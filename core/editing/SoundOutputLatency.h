#pragma once

#include <miniaudio.h>

#include <memory>

// How long what a miniaudio playback device is handed takes to be heard. miniaudio itself
// reports no latency, so the sound server behind its back-end is asked where it can tell.
class SoundOutputLatency
{
public:
    // The sound server's answer for devices of that back-end; null where none is known.
    static std::unique_ptr<SoundOutputLatency> forBackend(ma_backend backend);

    virtual ~SoundOutputLatency();

    // Only on the device's thread, inside its data callback: ms from now until the first
    // frame handed over in this callback is heard; 0 when the server cannot tell yet.
    virtual double pendingMs(ma_device& device) = 0;
};
