#pragma once

#include "capture/LibavCameraInput.h"
#include "capture/PixelBufferPool.h"
#include "capture/SerialQueue.h"

#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct SwsContext;

// Reads a camera through libavdevice on its own thread, decodes each picture and converts it
// to a BGRA pixel buffer.
class LibavCameraStream
{
public:
    using FrameHandler = std::function<void(PixelBufferRef frame)>;

    // Opens the input and its decoder; null with the reason on failure.
    static std::unique_ptr<LibavCameraStream> open(const LibavCameraInput& input, QString* error);
    ~LibavCameraStream();

    LibavCameraStream(const LibavCameraStream&) = delete;
    LibavCameraStream& operator=(const LibavCameraStream&) = delete;

    // Starts reading; handler runs on the reading thread for every picture.
    bool start(FrameHandler handler);
    // Stops reading and waits for the thread. Idempotent.
    void stop();
    QSize size() const;

private:
    LibavCameraStream() = default;
    static int interruptCallback(void* opaque);
    void run();
    PixelBufferRef convert(const AVFrame* frame);

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_decoder = nullptr;
    SwsContext* m_scaler = nullptr;
    int m_streamIndex = -1;
    FrameHandler m_handler;
    std::atomic<bool> m_stopping{false};
    PixelBufferPool m_pool;
    std::unique_ptr<SerialQueue> m_queue;
};
