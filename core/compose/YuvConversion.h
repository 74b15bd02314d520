#pragma once

class GPUFrame;

// Y'CbCr to R'G'B' for one frame: rgb = y' + coefficients x (cb', cr'), where y' and the
// centred chroma come from the code values by offset and scale.
struct YuvConversion {
    float lumaOffset = 16.f / 255.f;
    float lumaScale = 255.f / 219.f;
    float chromaOffset = 128.f / 255.f;
    float chromaScale = 255.f / 224.f;
    float crToR = 1.5748f;
    float cbToG = -0.1873f;
    float crToG = -0.4681f;
    float cbToB = 1.8556f;

    static YuvConversion forFrame(const GPUFrame& frame);
};
