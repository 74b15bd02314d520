#pragma once

// The GLSL 3.30 programs of the GL compositor; the CPU twin computes the same in CpuShading.
namespace GLShaderSource {

extern const char* const kVertex;
extern const char* const kLayerFragment; // compiled with LAYER_YUV 0 or 1
extern const char* const kShadowFragment;
extern const char* const kRingFragment;
extern const char* const kImageFragment;
extern const char* const kFullscreenVertex;
extern const char* const kLumaFragment;
extern const char* const kChromaFragment;

} // namespace GLShaderSource
