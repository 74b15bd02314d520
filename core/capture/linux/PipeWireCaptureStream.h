#pragma once

#include "capture/CaptureStream.h"
#include "capture/linux/PortalStream.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class PacedCaptureThread;
class PipeWireConnection;
class PipeWireNodeWatch;
class PipeWireVideoStream;

// A capture stream over a screen-cast portal's PipeWire node. The compositor sends a picture
// only when something changed; the stream hands the newest one on at its own rate, on its frame
// grid, so a still screen keeps the recording's rate. PipeWire runs on a thread of its own, the
// handlers on the pacing thread.
class PipeWireCaptureStream : public CaptureStream
{
public:
    // How long start() waits for the node to agree a format and start sending.
    static constexpr int kStartTimeoutMs = 5000;
    // How long a producer may take to agree on a format the stream reads without a graphics
    // driver, before the driver's layouts are offered too.
    static constexpr int kSharedMemoryGraceMs = 1000;

    // released runs once, when the stream has been stopped and has let the node go.
    PipeWireCaptureStream(PortalStream stream, int fps, std::function<void()> released);
    ~PipeWireCaptureStream() override;

    bool start(const Handlers& handlers, CaptureStreamError* error) override;
    void stop() override;
    void setFrameRate(int fps) override;
    void alignFrames(std::chrono::steady_clock::time_point origin) override;
    bool isStreamThread() const override;

private:
    // With the loop's lock held: waits until a format is agreed and pictures flow.
    bool awaitPictures(CaptureStreamError* error);
    bool tick();
    // The wall-clock time of the frame-grid slot the running tick was due at, in ms.
    qint64 slotStampMs();
    void failFromPipeWire(const QString& why);
    void tearDown();

    PortalStream m_portal;
    int m_fps;
    std::function<void()> m_released;
    Handlers m_handlers;
    std::unique_ptr<PacedCaptureThread> m_thread;
    std::unique_ptr<PipeWireConnection> m_connection;
    std::unique_ptr<PipeWireNodeWatch> m_nodeWatch;
    std::unique_ptr<PipeWireVideoStream> m_video;
    bool m_cursorSourceSet = false;
    std::atomic<bool> m_tornDown{false};

    // The grid the pacing thread keeps, to stamp frames with their slot rather than with the
    // moment the thread woke up.
    std::mutex m_gridMutex;
    std::chrono::steady_clock::time_point m_gridOrigin;
    int m_gridFps;
    bool m_aligned = false;

    // Between the PipeWire thread and the pacing thread.
    std::mutex m_mutex;
    PixelBufferRef m_latest;
    std::optional<QString> m_failure;
};
