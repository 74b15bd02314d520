#pragma once

#include <cstdint>

// BGRA pictures to planar YUV 4:2:0 of the same size, limited-range BT.709, each chroma
// sample the mean of its 2 x 2 pixels. The recording's ordinary case (a capture's frame into
// an encoder of its size) in well under half the time of the general scaler.
namespace BgraToI420 {
// width and height even; rows of stride bytes.
void convert(const std::uint8_t* bgra, int stride, int width, int height, std::uint8_t* y, int yStride,
             std::uint8_t* u, int uStride, std::uint8_t* v, int vStride);
}
