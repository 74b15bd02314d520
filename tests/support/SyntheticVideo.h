#pragma once

#include "capture/PixelBuffer.h"

#include <QString>

// BGRA pictures with known content, as a screen capture would deliver them. The top half
// holds vertical grey bands, from black to white in equal steps; the bottom half a page of
// small blocks that scrolls one step per frame, so an encoder has motion to work on.
namespace SyntheticVideo {
constexpr int kGreyBands = 16;

// Grey level of one band (0 … 255).
int greyLevel(int band);
// A new buffer with one reference held by the caller.
PixelBuffer* makeFrame(int width, int height, int index);
// Writes the picture into an existing BGRA buffer.
void paint(PixelBuffer* buffer, int index);
}
