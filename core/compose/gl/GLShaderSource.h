#pragma once

// The GLSL 3.30 programs of the GL compositor; the CPU twin computes the same in CpuShading.
namespace GLShaderSource {

extern const char* const kVertex;
// A layer over an RGBA texture (YUV pictures are converted on the processor first, as the CPU
// twin does), compiled with LAYER_BLUR 0 (none), 1 (directional) or 2 (radial), and LAYER_OPAQUE
// 1 for the inside of an opaque layer (no corner mask or opacity) or 0, and LAYER_TAPS_INSIDE 1
// when no blur tap can fall outside the picture (no test per tap) or 0.
extern const char* const kLayerFragment;
extern const char* const kShadowFragment;
extern const char* const kRingFragment;
extern const char* const kImageFragment;
extern const char* const kFullscreenVertex;
// Drawn over a quarter-width, half-height target with kFullscreenVertex.
extern const char* const kYuvPackFragment;

} // namespace GLShaderSource
