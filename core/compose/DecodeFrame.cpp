/*
 * Gives a raw AVFrame shared ownership through a custom deleter.
 */
#include "compose/DecodeFrame.h"

extern "C" {
#include <libavutil/frame.h>
}

std::shared_ptr<AVFrame> DecodeFrame::adopt(AVFrame* frame)
{
    return std::shared_ptr<AVFrame>(frame, [](AVFrame* f) { av_frame_free(&f); });
}
