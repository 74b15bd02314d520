#pragma once

#include <QtGlobal>

#include <memory>

struct AVFrame;

// One decoded frame on its way from a decoder thread to its consumer. Copies share the
// AVFrame; the last holder frees it.
struct DecodeFrame
{
    std::shared_ptr<AVFrame> frame;
    qint64 pts = -1; // in the stream's time base (sound after conversion: output samples)
    float ptsMs = -1.0f; // filled only by the playback video decoder
    int mediaType = 1; // 0 video, 1 audio

    // Takes ownership of frame; it is freed with av_frame_free.
    static std::shared_ptr<AVFrame> adopt(AVFrame* frame);
};
