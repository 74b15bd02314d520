/*
 * Takes offsets and scales from the frame's range flag and derives the four colour coefficients
 * from the matrix's red and blue weights; a matrix other than BT.601 gets the BT.709 weights.
 */
#include "compose/YuvConversion.h"

#include "compose/GPUFrame.h"

YuvConversion YuvConversion::forFrame(const GPUFrame& frame)
{
    YuvConversion c;
    if (frame.yuvFullRange) {
        c.lumaOffset = 0;
        c.lumaScale = 1;
        c.chromaScale = 1;
    }
    const bool bt601 = frame.yuvMatrix == GPUFrame::YuvMatrix::BT601;
    const float kr = bt601 ? 0.299f : 0.2126f;
    const float kb = bt601 ? 0.114f : 0.0722f;
    const float kg = 1.f - kr - kb;
    c.crToR = 2.f * (1.f - kr);
    c.cbToB = 2.f * (1.f - kb);
    c.cbToG = -2.f * kb * (1.f - kb) / kg;
    c.crToG = -2.f * kr * (1.f - kr) / kg;
    return c;
}
