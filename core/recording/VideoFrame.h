#pragma once

#include <QtGlobal>

#include <cstdint>
#include <memory>

// One BGRA picture copied out of a capture buffer, waiting for the encoder's worker.
struct VideoFrame
{
    std::unique_ptr<std::uint8_t[]> data; // stride * height bytes
    int width = 0;
    int height = 0;
    int stride = 0;
    qint64 timestampMs = 0;
};
