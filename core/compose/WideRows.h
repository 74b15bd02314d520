#pragma once

#include "compose/YuvConversion.h"

#include <cstdint>

// Row conversions and blends of the CPU compositor sixteen pixels at a time on processors with
// AVX2: the float operations of the code they stand in for, in the same order, so the bytes are
// the same. Each returns how many pixels (or chroma texels) it did, 0 without AVX2; the caller
// does the rest.
namespace WideRows {

// Lumas of [0, n) of two BGRA rows and the 4:2:0 chroma of the blocks under them, as
// CpuShading::bgraToYuv420Rows; returns the pixels done (even).
int bgraToYuv420(const std::uint8_t* top, const std::uint8_t* bottom, int width, std::uint8_t* lumaTop,
                 std::uint8_t* lumaBottom, std::uint8_t* cb, std::uint8_t* cr);

// Chroma texels [k0, k1) of half-width chroma rows filtered down (cbRow and crRow hold texel k
// at k + 1) into pixels 2k and 2k + 1 of out; returns the texels done from k0.
int halfWidthChromaToBgra(const std::uint8_t* luma, const float* cbRow, const float* crRow, int k0, int k1,
                          const YuvConversion& c, std::uint8_t* out);

// Texels [from, to) of an interleaved (channels 2) or plain (1) chroma row pair, mixed down
// by ay into row[k + 1]; returns the texels done from 'from'.
int filterChromaDown(const std::uint8_t* top, const std::uint8_t* bottom, int channels, int from, int to, float ay,
                     float* row);

// Black at alpha[x] blended straight over BGRA pixels [0, n) of line (alpha <= 0 leaves a
// pixel); returns the pixels done.
int blendBlack(std::uint8_t* line, const float* alpha, int n);

// Premultiplied BGRA pixels [0, n) of source blended over those of line, as blendPixel() blends
// a texel's colour (a picture drawn texel for pixel); returns the pixels done.
int blendPremultiplied(const std::uint8_t* source, std::uint8_t* line, int n);

} // namespace WideRows
