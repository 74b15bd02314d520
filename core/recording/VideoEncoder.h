#pragma once

#include "recording/EncoderConfig.h"
#include "recording/FrameScaler.h"
#include "recording/MediaFileWriter.h"
#include "recording/VideoFrame.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <limits>
#include <memory>

class FrameData;
class QThread;
struct AVBufferRef;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// The kind of the open video encoder; 0 to 3 belong to other platforms' hardware encoders.
enum EncoderType {
    EncoderType_VideoToolbox = 4,
    EncoderType_X264 = 5,
    EncoderType_Unknown = 6,
};

// Encodes the frames of one video layer into one H.264 MP4 file. All calls come from the
// GUI thread. The hardware encoder is tried first; where it cannot be had, libx264 runs on
// the encoder's own worker thread from the frames' pixel buffers, which submitFrame()
// queues by reference.
class VideoEncoder : public QObject
{
    Q_OBJECT

public:
    explicit VideoEncoder(QObject* parent = nullptr);
    ~VideoEncoder() override;

    bool initialize(const EncoderConfig& config);
    bool start();
    // Keeps a reference to the frame's pixel buffer until it is encoded; does not keep or
    // delete the frame itself.
    void submitFrame(FrameData* frame, qint64 timestampMs);
    // Frames waiting for the worker at most; a capture that hands frames over by reference
    // needs this many buffers and a few more.
    static constexpr int kMaxQueuedFrames = 10;
    void pause();
    void resume();
    void stop();
    const EncoderConfig& config() const { return m_config; }
    QString encoderTypeName() const;

    struct HardwareBitRate
    {
        qint64 base = 0; // bit/s for the resolution and rate, clamped
        float factor = 0; // by quality figure
        int target = 0; // bit/s; the maximum rate and buffer size are three times this
    };
    static HardwareBitRate hardwareBitRate(int width, int height, int frameRate, int qp);
    static int x264ThreadCount(int idealThreadCount);
    // The presentation timestamp (90 kHz) for a frame: its own time, or last + step when that
    // is not later than the last one, so timestamps always grow.
    static qint64 nextPresentationTimestamp(qint64 timestampMs, qint64 lastPts, qint64 step);
    // Missing packet timestamp (FFmpeg's "no presentation time").
    static constexpr qint64 kNoTimestamp = std::numeric_limits<qint64>::min();
    // Keeps decode timestamps growing and presentation never before decode; lastDts -1 is
    // none yet.
    static void keepDecodeOrder(qint64& pts, qint64& dts, qint64& lastDts);

signals:
    void initialized(bool success, QString encoderName);
    void frameEncoded(qlonglong pts);
    void encodingError(QString error);
    void encodingFinished();

private:
    bool initializeHardwareEncoder();
    static bool hardwareEncoderBuiltIn();
    bool tryInitializeEncoder(const char* name, EncoderType type);
    void setupBaseEncoderParams();
    void setupColorSpace();
    void configureEncoderOptions(EncoderType type);
    bool finalizeEncoderInit(const char* name, EncoderType type, const void* codec);
    bool createOutputFile();
    static PixelBufferRef bgraBufferOf(FrameData* frame);
    void encodingThreadFunc();
    void encodeQueuedFrame(const VideoFrame& frame);
    bool encodeFrame(AVFrame* frame);
    // Receives and writes packets until the codec wants input or ends; returns its last answer.
    int receivePackets();
    void drainCodec();
    bool writePacket();
    void cleanup();
    void freeCodecContext();

    EncoderConfig m_config;
    EncoderType m_type = EncoderType_Unknown;

    AVCodecContext* m_codecContext = nullptr;
    MediaFileWriter m_writer;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    AVBufferRef* m_hardwareDevice = nullptr;
    FrameScaler m_scaler;
    bool m_zeroCopy = false;

    std::unique_ptr<QThread> m_thread;
    QList<std::shared_ptr<VideoFrame>> m_frameQueue;
    QMutex m_queueMutex;
    QWaitCondition m_queueCondition;

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_initialized{false};
    std::atomic<bool> m_paused{false};
    std::atomic<qint64> m_encodedFrames{0};

    qint64 m_lastPts = -1; // 90 kHz
    qint64 m_lastDts = -1; // stream time base
    qint64 m_bumpStep = 1;
    QMutex m_encodeMutex;
};
