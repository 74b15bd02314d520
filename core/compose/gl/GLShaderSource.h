#pragma once

// The GLSL 3.30 programs of the GL compositor; the CPU twin computes the same in CpuShading.
namespace GLShaderSource {

extern const char* const kVertex;
// Compiled with LAYER_YUV 0 (RGBA), 1 (NV12) or 2 (I420) and LAYER_BLUR 0 (none), 1 (directional)
// or 2 (radial). Blurred YUV layers are converted by kYuvFragment first and drawn as RGBA, so that
// every tap reads one texture.
extern const char* const kLayerFragment;
// Compiled with LAYER_YUV 1 (NV12) or 2 (I420); drawn over the whole picture with kFullscreenVertex.
extern const char* const kYuvFragment;
extern const char* const kShadowFragment;
extern const char* const kRingFragment;
extern const char* const kImageFragment;
extern const char* const kFullscreenVertex;
// Drawn over a quarter-width, half-height target with kFullscreenVertex.
extern const char* const kYuvPackFragment;

} // namespace GLShaderSource
