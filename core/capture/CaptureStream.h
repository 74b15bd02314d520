#pragma once

#include "capture/PixelBufferRef.h"

#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Why a stream could not come up: the capture turns this into its message texts.
struct CaptureStreamError
{
    enum Kind {
        None,
        ContentUnavailable, // the desktop could not be reached or listed
        DisplayUnavailable, // no display of that name
        WindowUnavailable,  // the window is gone or not shown
        StartFailed,        // reached, but the capture could not be set up
    };
    Kind kind = None;
    QString description;
};

// A running source of frames for one display or window: the part of a screen capture that
// talks to the platform. The capture's state machine sits above it and can be given a fake.
class CaptureStream
{
public:
    struct Handlers
    {
        // A finished picture and when it was taken (ms since the epoch, the clock sound
        // blocks are stamped by), so consumers place it by that time, not by its arrival.
        std::function<void(PixelBufferRef, qint64 capturedAtMs)> frame;
        // The stream ended by itself; the text says why (empty when nothing is known).
        std::function<void(const QString&)> failed;
    };

    virtual ~CaptureStream() = default;

    // Brings the stream up; from then on the handlers run on the stream's own thread.
    virtual bool start(const Handlers& handlers, CaptureStreamError* error) = 0;
    // Ends the stream: once it returns no handler runs any more, unless it was called from a
    // handler, which then is the last. Idempotent.
    virtual void stop() = 0;
    // Changes the frame rate of a running stream, without bringing it up again.
    virtual void setFrameRate(int fps) = 0;
    // From now on frames are taken a whole number of frame intervals after origin.
    virtual void alignFrames(std::chrono::steady_clock::time_point origin) = 0;
    // Whether the calling thread is the one that runs the handlers (where the stream must
    // not be destroyed).
    virtual bool isStreamThread() const = 0;
    // Where the frames lie on the desktop (Qt's logical coordinates), when the stream itself
    // found out while starting (a desktop's own chooser may have picked another display than
    // the one asked for); nothing when the request decided it.
    virtual std::optional<QRect> desktopGeometry() const { return std::nullopt; }
};
