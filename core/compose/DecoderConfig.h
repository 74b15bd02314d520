#pragma once

#include <QString>

class GPUCompositor;

// How the preview opens one layer video.
struct DecoderConfig {
    QString path;
    bool useHardware = true;
    GPUCompositor* compositor = nullptr; // kept with the configuration, not used to decode
};
