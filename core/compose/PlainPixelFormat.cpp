/*
 * Splits FFmpeg's JPEG-range formats into layout and range, so YUVJ420P gives YUV420P with
 * fullRange true; fullRange is written on every call and must be valid.
 */
#include "compose/PlainPixelFormat.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

int plainPixelFormat(int format, bool* fullRange)
{
    *fullRange = true;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    default:
        *fullRange = false;
        return format;
    }
}
