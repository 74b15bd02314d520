#pragma once

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

struct SwrContext;

// libswresample converter from one sound format to another; one thread per instance.
class AudioResampler
{
public:
    AudioResampler() = default;
    ~AudioResampler();
    AudioResampler(const AudioResampler&) = delete;
    AudioResampler& operator=(const AudioResampler&) = delete;

    bool init(const AVChannelLayout* inLayout, AVSampleFormat inFormat, int inRate,
              const AVChannelLayout* outLayout, AVSampleFormat outFormat, int outRate);
    // A new frame in the output format, owned by the caller; null on failure. The input pts
    // counts samples at the input rate; the output pts counts them at the output rate.
    AVFrame* resampleFrame(const AVFrame* in);

private:
    AVChannelLayout m_outLayout{};
    int m_outFormat = -1;
    int m_outRate = 0;
    SwrContext* m_swrCtx = nullptr;
};
