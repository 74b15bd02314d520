/*
 * Paints frames whose pixels depend only on size and frame index, so a test can work out what it
 * should see. makeFrame() allocates a buffer and has paint() fill it.
 */
#include "SyntheticVideo.h"

#include <cstdint>
#include <cstring>

namespace SyntheticVideo {

int greyLevel(int band)
{
    // The steps are 17 apart: band 1 is 17 and band 15 is 255.
    return band * 255 / (kGreyBands - 1);
}

void paint(PixelBuffer* buffer, int index)
{
    const int width = buffer->width();
    const int height = buffer->height();
    std::uint8_t* base = buffer->planeData(0);
    const int stride = buffer->planeStride(0);
    const int half = height / 2;
    for (int y = 0; y < half; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(base + std::size_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = std::uint32_t(greyLevel(x * kGreyBands / width));
            row[x] = 0xff000000u | v << 16 | v << 8 | v;
        }
    }
    constexpr int kCell = 8;
    for (int y = half; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(base + std::size_t(y) * stride);
        // The page moves up 4 rows a frame, so the pattern shifts by one whole cell every two
        // frames.
        const std::uint32_t cellRow = std::uint32_t((y + index * 4) / kCell);
        for (int x = 0; x < width; ++x) {
            // Unsigned products wrap in a defined way, so a cell gets the same ink in every run.
            const std::uint32_t cell = std::uint32_t(x / kCell) * 2654435761u ^ cellRow * 40503u;
            const bool ink = (cell >> 7) % 5 == 0;
            // The paper's shade follows x and y but not the index; only the ink scrolls.
            const std::uint32_t b = ink ? 40 : 230 - (x * 60 / width);
            const std::uint32_t g = ink ? 40 : 225;
            const std::uint32_t r = ink ? 60 : 215 + (y * 30 / height);
            row[x] = 0xff000000u | r << 16 | g << 8 | b;
        }
    }
}

PixelBuffer* makeFrame(int width, int height, int index)
{
    PixelBuffer* buffer = PixelBuffer::create(PixelBuffer::Format::BGRA8, width, height);
    if (buffer)
        paint(buffer, index);
    return buffer;
}

} // namespace SyntheticVideo
