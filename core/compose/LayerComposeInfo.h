#pragma once

#include "compose/GPUFrame.h"
#include "project/LayerSnapshot.h"

#include <memory>

// A layer and its decoded picture for one preview frame.
struct LayerComposeInfo {
    LayerSnapshot snapshot;
    std::unique_ptr<GPUFrame> frame;
};
