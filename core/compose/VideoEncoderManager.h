#pragma once

#include "capture/PixelBufferPool.h"
#include "recording/FrameScaler.h"

#include <QImage>
#include <QString>

class GPUCompositor;
class GPUFrame;
class PixelBuffer;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// The kind of encoder an export runs; 1 to 3 belong to other platforms' hardware encoders.
enum VideoEncoderType {
    VideoEncoderType_Software = 0,
    VideoEncoderType_VideoToolbox = 4,
};

// The H.264 stream of an exported MP4. The composer owns the file and hands it over; this
// class adds the video stream, encodes the composed frames with libx264 and writes the
// packets. There is no hardware encoder on this platform, so the software encoder runs from
// the start; composed frames reach it through the compositor's YUV pass, so no RGB picture is
// read back. Pictures are limited-range BT.709 and the stream is tagged so.
class VideoEncoderManager
{
public:
    VideoEncoderManager() = default;
    ~VideoEncoderManager();
    VideoEncoderManager(const VideoEncoderManager&) = delete;
    VideoEncoderManager& operator=(const VideoEncoderManager&) = delete;

    // x264 rate factor of an export quality index (0 best … 3 smallest).
    static int crfForQuality(int quality);
    // The x264 thread count: the machine's, clamped to 1..16.
    static int threadCount();

    bool initialize();
    bool createVideoStream();
    // Encodes a compositor output frame: through the compositor's YUV pass when there is a
    // compositor, else by a read-back.
    bool encodeGPUFrame(GPUFrame* frame, qint64 pts);
    // A pooled I420 buffer of the encoder's size for the compositor's YUV pass; empty when
    // out of memory.
    PixelBufferRef acquireYuvBuffer();
    // The hardware path; never active here, so it reports failure.
    bool encodeVideoFrameHW(GPUFrame* frame, qint64 pts);
    // An image with bytes in B, G, R, A order (Format_ARGB32/RGB32), at least width x height.
    bool encodeVideoFrame(const QImage& image, qint64 pts);
    // A limited-range I420 picture of the encoder's size, handed to x264 without a copy.
    bool encodeYuvFrame(PixelBuffer* i420, qint64 pts);
    bool downloadGPUFrame(GPUFrame* frame, QImage& image);
    // True at once: the software encoder is the only one.
    bool initSoftwareEncoderFallback();
    // Drains the encoder into the file; false when a packet could not be written.
    bool flush();
    void cleanup();

    bool isHardwareActive() const { return m_hardwareActive; }
    QString encoderKind() const { return QStringLiteral("x264软件"); }
    QString lastError() const { return m_lastError; }

    int width = 1920;
    int height = 1080;
    int fps = 60;
    int bitRate = 30000000;
    int quality = 1;
    QString outputPath;
    bool useHardwareEncoder = true;
    GPUCompositor* compositor = nullptr;
    AVFormatContext* formatContext = nullptr;

private:
    bool openSoftwareEncoder();
    bool sendFrame(AVFrame* frame);
    // Receives and writes packets until the encoder wants input or has ended.
    bool receivePackets();
    bool fail(const QString& text);

    QString m_lastError;
    AVCodecContext* m_codecContext = nullptr;
    AVStream* m_stream = nullptr;
    FrameScaler m_scaler;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    // Pictures between the compositors and x264: the export keeps about ten in flight.
    PixelBufferPool m_yuvPool{12};
    int m_encoderType = VideoEncoderType_Software;
    bool m_hardwareActive = false;
};
