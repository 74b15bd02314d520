#pragma once

#include "capture/AudioData.h"
#include "capture/AudioFormat.h"

// Blocks of a sine tone in any PCM layout a capture may deliver: 8-bit unsigned, 16-, 24-
// and 32-bit signed, 32- and 64-bit float, interleaved or planar.
namespace SyntheticSound {
// Frames [firstFrame, firstFrame + frames) of the tone, the same on every channel.
AudioData toneBlock(const AudioFormat& format, qint64 firstFrame, int frames, double frequencyHz,
                    double amplitude);
}
