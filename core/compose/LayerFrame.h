#pragma once

#include "project/LayerSnapshot.h"

class GPUFrame;

// One layer's picture in a provider's answer. The frame is borrowed from its source and stays
// valid until the next request to the same provider.
struct LayerFrame {
    LayerSnapshot snapshot;
    GPUFrame* frame = nullptr;
};
