#include "recording/FrameScaler.h"

#include "recording/BgraToI420.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

FrameScaler::~FrameScaler()
{
    reset();
}

void FrameScaler::reset()
{
    sws_freeContext(m_context);
    m_context = nullptr;
    m_sourceWidth = m_sourceHeight = 0;
    m_destinationWidth = m_destinationHeight = 0;
    m_destinationFormat = -1;
}

bool FrameScaler::convert(const std::uint8_t* bgra, int width, int height, int stride, AVFrame* destination)
{
    if (!bgra || width < 1 || height < 1 || stride < width * 4 || !destination)
        return false;
    // An odd side one pixel over the encoder's even size loses that pixel rather than having
    // the whole picture scaled.
    if (width == destination->width + 1)
        width = destination->width;
    if (height == destination->height + 1)
        height = destination->height;
    // The ordinary case, a frame into an encoder of its own size, needs no scaler.
    if (destination->format == AV_PIX_FMT_YUV420P && width == destination->width && height == destination->height
        && width % 2 == 0 && height % 2 == 0) {
        BgraToI420::convert(bgra, stride, width, height, destination->data[0], destination->linesize[0],
                            destination->data[1], destination->linesize[1], destination->data[2],
                            destination->linesize[2]);
        tagBt709(destination);
        return true;
    }
    const bool changed = !m_context || width != m_sourceWidth || height != m_sourceHeight
        || destination->width != m_destinationWidth || destination->height != m_destinationHeight
        || destination->format != m_destinationFormat;
    if (changed) {
        // A new context does not keep the colour details of the one it replaces.
        m_context = sws_getCachedContext(m_context, width, height, AV_PIX_FMT_BGRA,
                                         destination->width, destination->height,
                                         AVPixelFormat(destination->format), SWS_BILINEAR,
                                         nullptr, nullptr, nullptr);
        if (!m_context) {
            reset();
            return false;
        }
        m_sourceWidth = width;
        m_sourceHeight = height;
        m_destinationWidth = destination->width;
        m_destinationHeight = destination->height;
        m_destinationFormat = destination->format;
        // Full-range RGB in, limited-range BT.709 out: what the stream's tags declare.
        sws_setColorspaceDetails(m_context, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    }
    const std::uint8_t* const sourcePlanes[4] = {bgra, nullptr, nullptr, nullptr};
    const int sourceStrides[4] = {stride, 0, 0, 0};
    sws_scale(m_context, sourcePlanes, sourceStrides, 0, height, destination->data, destination->linesize);
    tagBt709(destination);
    return true;
}

void FrameScaler::tagBt709(AVFrame* frame)
{
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
}
