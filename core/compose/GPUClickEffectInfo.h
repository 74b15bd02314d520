#pragma once

// One click effect for GPUCompositor::renderClickEffect.
struct GPUClickEffectInfo {
    float x = 0; // canvas fractions
    float y = 0;
    float progress = 0; // time since the press / 600 ms, 0..1
    int type = 0; // 0 none, 1 circle, 2 ripple
};
