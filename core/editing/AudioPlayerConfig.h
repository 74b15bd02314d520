#pragma once

#include <functional>

// How the preview's sound device is opened.
struct AudioPlayerConfig {
    // Where the sound goes: the desktop's sound server (PulseAudio, else ALSA); miniaudio's
    // null device, which asks for sound at the real rate and plays nothing; or no device at
    // all, the requests coming from whoever calls AudioPlayer::pump (tests).
    enum class Backend { System, Null, Pumped };

    int sampleFormat = -1; // FFmpeg sample format
    int channels = 2;
    int sampleRate = 48000;
    Backend backend = Backend::System;
    // Fills frameCount interleaved frames of output, handed over filled with silence.
    std::function<void(void* output, unsigned frameCount)> callback;
};
