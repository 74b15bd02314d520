#pragma once

#include "compose/DecoderConfig.h"

#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// Opens a layer video with FFmpeg for the preview: hardware decoding (VA-API) when a
// device opens, software decoding otherwise. Frames stay in the decoder's own format.
class VideoDecoder
{
public:
    VideoDecoder() = default;
    virtual ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    static constexpr int kDecodeThreads = 4;

    bool init(const DecoderConfig& config);
    AVStream* videoStream() const { return m_videoStream; }
    QString path() const { return m_path; }
    bool isHardware() const { return m_hwDeviceCtx != nullptr; }

protected:
    // Frame threads of the software decoder.
    virtual int decodeThreadCount() const { return kDecodeThreads; }
    bool tryInitHardwareDecoder(AVCodecParameters* parameters);
    static AVPixelFormat getHWFormat(AVCodecContext* context, const AVPixelFormat* formats);
    void close();
    qint64 toMs(qint64 pts) const;

    QString m_path;
    bool m_useHardware = true;
    GPUCompositor* m_compositor = nullptr;
    AVFormatContext* m_formatCtx = nullptr;
    int m_videoStreamIndex = -1;
    AVStream* m_videoStream = nullptr;
    AVCodecParameters* m_codecParameters = nullptr;
    AVCodecContext* m_codecCtx = nullptr;
    AVBufferRef* m_hwDeviceCtx = nullptr;
};
