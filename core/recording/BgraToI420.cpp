#include "recording/BgraToI420.h"

#include <cstddef>

namespace BgraToI420 {
namespace {
// BT.709 in limited range, 15 fractional bits: Y from one pixel, Cb and Cr from the sum of
// four (hence two more bits), each rounded.
constexpr int kYr = 5983, kYg = 20127, kYb = 2032;
constexpr int kUr = -3298, kUg = -11094, kUb = 14392;
constexpr int kVr = 14392, kVg = -13073, kVb = -1320;
constexpr int kYOffset = (16 << 15) + (1 << 14);
constexpr int kCOffset = (128 << 17) + (1 << 16);

// Kept in simple loops over bytes, which the compiler turns into vector code.
void lumaRow(const std::uint8_t* bgra, int width, std::uint8_t* y)
{
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = bgra + 4 * x;
        y[x] = std::uint8_t((kYr * p[2] + kYg * p[1] + kYb * p[0] + kYOffset) >> 15);
    }
}
}

void convert(const std::uint8_t* bgra, int stride, int width, int height, std::uint8_t* y, int yStride,
             std::uint8_t* u, int uStride, std::uint8_t* v, int vStride)
{
    for (int row = 0; row + 1 < height; row += 2) {
        const std::uint8_t* top = bgra + std::size_t(row) * stride;
        const std::uint8_t* bottom = top + stride;
        lumaRow(top, width, y + std::size_t(row) * yStride);
        lumaRow(bottom, width, y + std::size_t(row + 1) * yStride);
        std::uint8_t* uRow = u + std::size_t(row / 2) * uStride;
        std::uint8_t* vRow = v + std::size_t(row / 2) * vStride;
        for (int x = 0; x < width / 2; ++x) {
            const std::uint8_t* p = top + 8 * x;
            const std::uint8_t* q = bottom + 8 * x;
            const int b = p[0] + p[4] + q[0] + q[4];
            const int g = p[1] + p[5] + q[1] + q[5];
            const int r = p[2] + p[6] + q[2] + q[6];
            uRow[x] = std::uint8_t((kUr * r + kUg * g + kUb * b + kCOffset) >> 17);
            vRow[x] = std::uint8_t((kVr * r + kVg * g + kVb * b + kCOffset) >> 17);
        }
    }
}
}
