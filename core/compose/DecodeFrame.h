#pragma once

#include <QtGlobal>

#include <memory>

struct AVFrame;

// One decoded frame travelling from a decoder thread to the preview engine. Copies share
// the AVFrame; the last holder frees it.
struct DecodeFrame {
    std::shared_ptr<AVFrame> frame;
    qint64 pts = -1; // stream time base; for sound, samples at the output rate
    float ptsMs = -1.0f; // filled by the playback video decoder only
    int mediaType = 1; // FFmpeg media type: 0 video, 1 audio

    // Takes ownership of an AVFrame (freed with av_frame_free).
    static std::shared_ptr<AVFrame> own(AVFrame* frame);
};
