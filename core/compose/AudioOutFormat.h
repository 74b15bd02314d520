#pragma once

extern "C" {
#include <libavutil/channel_layout.h>
}

// The format a preview sound decoder delivers.
struct AudioOutFormat {
    AVChannelLayout layout{};
    int sampleFormat = -1;
    int sampleRate = 0;

    int channels() const { return layout.nb_channels; }
};
