#pragma once

#include "capture/PixelBufferPool.h"

#include <map>
#include <memory>
#include <tuple>

class GPUFrame;
struct AVFrame;
struct SwsContext;

// Turns decoded frames into compositor frames: 4:2:0 pictures are copied plane by plane into
// pooled I420 buffers, tagged with the frame's own matrix and range; any other format goes
// through a scaler to I420, one cached scaler per geometry and format.
class PreviewFrameConverter
{
public:
    PreviewFrameConverter();
    ~PreviewFrameConverter();
    PreviewFrameConverter(const PreviewFrameConverter&) = delete;
    PreviewFrameConverter& operator=(const PreviewFrameConverter&) = delete;

    // Null when the frame cannot be converted.
    std::unique_ptr<GPUFrame> convert(const AVFrame* frame);
    void clear();

private:
    SwsContext* scalerFor(const AVFrame* frame, int format, bool fullRange);

    PixelBufferPool m_pool{8};
    // (width, height, source format) -> scaler
    std::map<std::tuple<int, int, int>, SwsContext*> m_scalers;
};
