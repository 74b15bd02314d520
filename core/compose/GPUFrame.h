#pragma once

#include <QtGlobal>

#include <memory>

class PixelBuffer;

// One picture held in a PixelBuffer. The nominal width and height may be smaller than the
// buffer (a decoder's 1920 x 1088 allocation holding 1080 rows). Move-only; the frame owns
// exactly one reference to its buffer.
class GPUFrame
{
public:
    enum Type {
        Type_Empty = 0,
        Type_PixelBuffer = 3,
    };
    // How the YUV planes of a frame turn into RGB; BGRA frames ignore both.
    enum class YuvMatrix {
        BT709,
        BT601,
    };

    // A frame over buffer with its own reference (the caller keeps its own); null for a null
    // buffer. The range follows the buffer's format (NV12 full range is full, else video range).
    static std::unique_ptr<GPUFrame> createFromPixelBuffer(PixelBuffer* buffer, int width, int height);
    // A new BGRA buffer of that size to render into; null when a side is below 1.
    static std::unique_ptr<GPUFrame> createRenderTarget(int width, int height);

    GPUFrame() = default;
    ~GPUFrame();
    GPUFrame(const GPUFrame&) = delete;
    GPUFrame& operator=(const GPUFrame&) = delete;
    GPUFrame(GPUFrame&& other) noexcept;
    GPUFrame& operator=(GPUFrame&& other) noexcept;

    bool isValid() const { return type == Type_PixelBuffer && pixelBuffer; }
    // Lets go of the buffer; type, width and height become 0. ptsMs is kept.
    void release();

    int type = Type_Empty;
    int width = 0;
    int height = 0;
    qint64 ptsMs = -1;
    float displayPtsMs = 0;
    PixelBuffer* pixelBuffer = nullptr;
    bool isRenderTarget = false;
    YuvMatrix yuvMatrix = YuvMatrix::BT709;
    bool yuvFullRange = false;

private:
    void takeFrom(GPUFrame& other);
};
