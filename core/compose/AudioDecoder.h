#pragma once

#include "compose/AudioOutFormat.h"
#include "compose/DecodeFrameQueue.h"

#include <QString>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

class AudioResampler;

// Decodes one sound file on its own thread into 48 kHz stereo signed 16-bit interleaved
// frames, up to 100 ahead. Each frame's pts counts samples at 48 kHz from the file start.
class AudioDecoder
{
public:
    AudioDecoder() = default;
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    static constexpr unsigned kCacheFrames = 100;
    static constexpr int kOutRate = 48000;

    bool init(const QString& path);
    AudioOutFormat getOutFormat() const { return m_outFormat; }
    bool isConverting() const { return m_resampler != nullptr; }
    void start();
    void stop();
    void seek(qint64 ms);
    bool hasValidFrame();
    // The oldest cached frame; it stays cached until freed.
    DecodeFrame getNextFrame();
    void freeFrame(const DecodeFrame& frame);

private:
    void decodeThread();
    void close();
    // The decoded frame as 48 kHz stereo 16-bit with its pts in samples; null when dropped.
    AVFrame* convert(AVFrame* decoded);

    QString m_path;
    AVFormatContext* m_formatCtx = nullptr;
    int m_streamIndex = -1;
    AVCodecParameters* m_codecParameters = nullptr;
    const AVCodec* m_codec = nullptr;
    AVCodecContext* m_codecCtx = nullptr;
    AudioOutFormat m_outFormat;
    std::shared_ptr<AudioResampler> m_resampler;
    DecodeFrameQueue m_queue;
};
