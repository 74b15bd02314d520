/*
 * Turns a decoded frame into a compositor frame backed by a pooled I420 buffer. A hardware surface
 * is first copied to memory and sent through convert again; a 4:2:0 picture is then copied
 * directly, and other formats pass through a cached scaler. The pool and scalers are shared
 * between calls without a lock, so one converter must serve one thread at a time.
 */
#include "editing/PreviewFrameConverter.h"

#include "capture/PixelBuffer.h"
#include "compose/GPUFrame.h"
#include "compose/PlainPixelFormat.h"

#include <QDebug>

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

PreviewFrameConverter::PreviewFrameConverter() = default;

PreviewFrameConverter::~PreviewFrameConverter()
{
    clear();
}

void PreviewFrameConverter::clear()
{
    // The map holds plain pointers, so each scaler must be freed before its entry goes. convert
    // may be called again afterwards and makes new ones.
    for (auto& [key, scaler] : m_scalers)
        sws_freeContext(scaler);
    m_scalers.clear();
    m_pool.flush();
}

SwsContext* PreviewFrameConverter::scalerFor(const AVFrame* frame, int format, bool fullRange)
{
    const auto key = std::make_tuple(frame->width, frame->height, format);
    if (const auto it = m_scalers.find(key); it != m_scalers.end())
        return it->second;
    SwsContext* scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(format), frame->width,
                                        frame->height, AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR, nullptr, nullptr,
                                        nullptr);
    if (!scaler) {
        qWarning() << "[Preview] 帧转 GPU 失败(sws_getContext)";
        return nullptr;
    }
    // Setting both source and destination range to 1 keeps full-range values from being squeezed
    // into limited range, which matches the yuvFullRange tag set in convert. The last three
    // arguments are neutral brightness, contrast and saturation, where 1 << 16 stands for 1.0.
    if (fullRange) {
        const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
        sws_setColorspaceDetails(scaler, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
    }
    qDebug() << "[Preview] SwsContext 新建" << frame->width << "x" << frame->height << "->" << frame->width << "x"
             << frame->height;
    m_scalers.emplace(key, scaler);
    return scaler;
}

std::unique_ptr<GPUFrame> PreviewFrameConverter::convert(const AVFrame* frame)
{
    if (!frame || frame->width < 1 || frame->height < 1)
        return nullptr;
    if (frame->hw_frames_ctx) {
        // A hardware surface: copy it down, then convert that.
        AVFrame* software = av_frame_alloc();
        std::unique_ptr<GPUFrame> converted;
        if (av_hwframe_transfer_data(software, frame, 0) >= 0) {
            // The transfer moves only the picture, so the colour range and matrix are copied
            // separately; the inner convert call reads them.
            av_frame_copy_props(software, frame);
            converted = convert(software);
        }
        av_frame_free(&software);
        return converted;
    }
    bool fullRange = false;
    const int format = plainPixelFormat(frame->format, &fullRange);
    const int w = frame->width;
    const int h = frame->height;
    PixelBufferRef buffer = m_pool.acquire(PixelBuffer::Format::I420, w, h);
    if (!buffer)
        return nullptr;
    if (format == AV_PIX_FMT_YUV420P) {
        for (int plane = 0; plane < 3; ++plane) {
            // Chroma sizes round up so that an odd edge is kept: a width of 1919 gives 960 chroma
            // bytes per row. Rows are copied singly because the two strides may differ, and the
            // minimum keeps the copy inside the buffer.
            const int rowBytes = std::min(buffer->planeWidth(plane), plane ? (w + 1) / 2 : w);
            const int rows = std::min(buffer->planeHeight(plane), plane ? (h + 1) / 2 : h);
            for (int y = 0; y < rows; ++y)
                std::memcpy(buffer->planeData(plane) + qsizetype(y) * buffer->planeStride(plane),
                            frame->data[plane] + qsizetype(y) * frame->linesize[plane], std::size_t(rowBytes));
        }
    } else {
        SwsContext* scaler = scalerFor(frame, format, fullRange);
        if (!scaler)
            return nullptr;
        uint8_t* planes[4] = {buffer->planeData(0), buffer->planeData(1), buffer->planeData(2), nullptr};
        int strides[4] = {buffer->planeStride(0), buffer->planeStride(1), buffer->planeStride(2), 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, h, planes, strides);
    }
    std::unique_ptr<GPUFrame> gpu = GPUFrame::createFromPixelBuffer(buffer.get(), w, h);
    if (!gpu)
        return nullptr;
    gpu->yuvFullRange = fullRange || frame->color_range == AVCOL_RANGE_JPEG;
    // Frames that state no matrix, or any other than these two, are treated as BT709.
    gpu->yuvMatrix = frame->colorspace == AVCOL_SPC_BT470BG || frame->colorspace == AVCOL_SPC_SMPTE170M
        ? GPUFrame::YuvMatrix::BT601
        : GPUFrame::YuvMatrix::BT709;
    return gpu;
}
