#pragma once

#include <miniaudio.h>

#include <memory>

// Whether the sound server behind a miniaudio back-end has gone away. miniaudio does not say:
// its device just stops asking for sound.
class SoundServerLoss
{
public:
    // The check for contexts of that back-end; null where none is known.
    static std::unique_ptr<SoundServerLoss> forBackend(ma_backend backend);

    virtual ~SoundServerLoss();

    // Only on the one thread that uses the context: whether its connection to the server ended.
    virtual bool hasEnded(ma_context& context) = 0;
};
