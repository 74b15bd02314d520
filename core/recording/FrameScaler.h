#pragma once

#include <cstdint>

struct AVFrame;
struct SwsContext;

// Converts BGRA pictures into an encoder's YUV frame of any size, as limited-range BT.709,
// and tags the frame so. A picture one pixel wider or taller than the frame (an odd size
// whose encoder was made even) is cropped by that pixel, not scaled. The conversion context follows the source size, so a picture of
// another size gets a context of its own and is never read past its own rows.
class FrameScaler
{
public:
    FrameScaler() = default;
    ~FrameScaler();
    FrameScaler(const FrameScaler&) = delete;
    FrameScaler& operator=(const FrameScaler&) = delete;

    // False when no conversion context can be made for these sizes and formats.
    bool convert(const std::uint8_t* bgra, int width, int height, int stride, AVFrame* destination);
    void reset();

private:
    static void tagBt709(AVFrame* frame);

    SwsContext* m_context = nullptr;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    int m_destinationWidth = 0;
    int m_destinationHeight = 0;
    int m_destinationFormat = -1;
};
