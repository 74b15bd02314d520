#pragma once

#include "capture/CaptureStream.h"

#include <QSize>
#include <QString>

#include <memory>

class PacedCaptureThread;
class X11FrameSource;
class XRenderPainter;
class XcbConnection;
class XcbShmFramePool;

// A capture stream on its own X connection: at the frame rate, the source draws into a free
// shared-memory frame, and the frame goes to the handler once the server has written it.
class X11CaptureStream : public CaptureStream
{
public:
    // Frames held by consumers at once; past that a frame is skipped rather than waited for.
    // An encoder keeps frames by reference in its queue (10), plus the one it converts and
    // those on their way to it; buffers are made only as they are needed.
    static constexpr int kMaxFramesInFlight = 16;

    // allowSharedPixmaps false takes the path for servers without shared pixmaps.
    X11CaptureStream(const QString& threadName, int fps, const QSize& outputSize,
                     std::unique_ptr<X11FrameSource> source, bool allowSharedPixmaps = true);
    ~X11CaptureStream() override;

    bool start(const Handlers& handlers, CaptureStreamError* error) override;
    void stop() override;
    void setFrameRate(int fps) override;
    void alignFrames(std::chrono::steady_clock::time_point origin) override;
    bool isStreamThread() const override;

    bool usesSharedPixmaps() const;

private:
    bool tick();

    int m_fps;
    QSize m_outputSize;
    bool m_allowSharedPixmaps;
    Handlers m_handlers;
    std::shared_ptr<XcbConnection> m_connection;
    std::unique_ptr<XRenderPainter> m_painter;
    std::unique_ptr<XcbShmFramePool> m_pool;
    std::unique_ptr<X11FrameSource> m_source;
    std::unique_ptr<PacedCaptureThread> m_thread;
    bool m_warnedBusy = false;
};
