#pragma once

#include "capture/CaptureStream.h"
#include "capture/ScreenSnapshot.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

struct PortalStream;

// A display or window stream through the desktop's ScreenCast portal. Starting opens a portal
// session (the desktop's chooser shows unless the kept restore token stands for the choice),
// keeps the token the portal gives back under what was chosen, places the stream on Qt's
// desktop and runs it as a PipeWire stream. The session ends with the stream; a session the
// portal ends ends the stream.
class PortalCaptureStream : public CaptureStream
{
public:
    struct Request
    {
        quint32 sourceType = 1;        // 1 a display, 2 a window the user chooses
        QString screenName;            // the display asked for
        QList<ScreenSnapshot> screens; // Qt's screens, the display asked for among them
        int fps = 30;
        std::chrono::milliseconds startLimit{60000}; // the chooser included
    };

    explicit PortalCaptureStream(Request request);
    ~PortalCaptureStream() override;

    bool start(const Handlers& handlers, CaptureStreamError* error) override;
    void stop() override;
    void setFrameRate(int fps) override;
    void alignFrames(std::chrono::steady_clock::time_point origin) override;
    bool isStreamThread() const override;
    std::optional<QRect> desktopGeometry() const override;

private:
    struct Guard;
    QString keyOf(int screenIndex) const;
    // Where the stream lies on Qt's desktop, and the screen it is (-1 for a window).
    int place(PortalStream& portal, int requested);

    const Request m_request;
    std::optional<QRect> m_geometry;
    // Shared with the portal's Closed, which comes on the bus thread.
    const std::shared_ptr<Guard> m_guard;

    mutable std::mutex m_mutex;
    std::unique_ptr<CaptureStream> m_stream;
    int m_fps;
    std::optional<std::chrono::steady_clock::time_point> m_gridOrigin;
};
