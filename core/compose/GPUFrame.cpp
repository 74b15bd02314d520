/*
 * Ties each frame to one counted reference on its pixel buffer. Creation takes the reference, a
 * move hands it on without touching the count, and release() or the destructor gives it back.
 */
#include "compose/GPUFrame.h"

#include "capture/PixelBuffer.h"

#include <QDebug>

#include <utility>

std::unique_ptr<GPUFrame> GPUFrame::createFromPixelBuffer(PixelBuffer* buffer, int width, int height)
{
    if (!buffer)
        return nullptr;
    auto frame = std::make_unique<GPUFrame>();
    buffer->retain();
    frame->type = Type_PixelBuffer;
    frame->width = width;
    frame->height = height;
    frame->pixelBuffer = buffer;
    frame->yuvFullRange = buffer->format() == PixelBuffer::Format::NV12FullRange;
    return frame;
}

std::unique_ptr<GPUFrame> GPUFrame::createRenderTarget(int width, int height)
{
    if (width < 1 || height < 1)
        return nullptr;
    PixelBuffer* buffer = PixelBuffer::create(PixelBuffer::Format::BGRA8, width, height);
    if (!buffer) {
        qWarning() << "Failed to create render target pixel buffer";
        return nullptr;
    }
    auto frame = createFromPixelBuffer(buffer, width, height);
    // The frame retained its own reference, so the one from create() is dropped here; otherwise
    // the buffer would outlive the frame.
    buffer->release();
    frame->isRenderTarget = true;
    return frame;
}

GPUFrame::~GPUFrame()
{
    release();
}

GPUFrame::GPUFrame(GPUFrame&& other) noexcept
{
    takeFrom(other);
}

GPUFrame& GPUFrame::operator=(GPUFrame&& other) noexcept
{
    // Moving a frame onto itself would release its buffer and then take back null.
    if (this != &other) {
        release();
        takeFrom(other);
    }
    return *this;
}

void GPUFrame::release()
{
    // Nulling the pointer first makes a repeated call, such as the destructor after release(),
    // give nothing back twice.
    if (PixelBuffer* buffer = std::exchange(pixelBuffer, nullptr))
        buffer->release();
    type = Type_Empty;
    width = 0;
    height = 0;
    isRenderTarget = false;
}

// Overwrites pixelBuffer without releasing it, so this frame must hold none when called.
void GPUFrame::takeFrom(GPUFrame& other)
{
    type = std::exchange(other.type, int(Type_Empty));
    width = other.width;
    height = other.height;
    ptsMs = other.ptsMs;
    displayPtsMs = other.displayPtsMs;
    pixelBuffer = std::exchange(other.pixelBuffer, nullptr);
    isRenderTarget = std::exchange(other.isRenderTarget, false);
    yuvMatrix = other.yuvMatrix;
    yuvFullRange = other.yuvFullRange;
}
