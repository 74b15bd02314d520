#pragma once

#include <cstddef>

// The per-draw block shared by the GL shaders (std140) and the CPU twin; fields a draw does not
// use stay zero.
struct TransformUniforms {
    float transform[16] = {}; // column-major, quad (-1..1) to clip space, top of canvas at y = 1
    float opacity = 0;
    float padding0[7] = {};
    float zoomCenter[2] = {};
    float zoomFactor = 0;
    float blurAmount = 0;
    float texelSize[2] = {};
    float motionBlurDir[2] = {};
    float motionBlurAmount = 0;
    float cornerRadius = 0;
    float mirrorHorizontal = 0;
    float cornerRectRatio = 0;
    float sourceRegion[4] = {};
    float shadowBlurU = 0;
    float shadowBlurV = 0;
    float padding1[2] = {};
};

static_assert(sizeof(TransformUniforms) == 176);
static_assert(offsetof(TransformUniforms, opacity) == 64);
static_assert(offsetof(TransformUniforms, zoomCenter) == 96);
static_assert(offsetof(TransformUniforms, texelSize) == 112);
static_assert(offsetof(TransformUniforms, motionBlurAmount) == 128);
static_assert(offsetof(TransformUniforms, sourceRegion) == 144);
static_assert(offsetof(TransformUniforms, shadowBlurU) == 160);
