#pragma once

#include "project/MouseTrackCodes.h"

#include <QPoint>

#include <functional>
#include <memory>

namespace MouseTrack {

// What the mouse tracker needs of the window system: where the pointer is and the buttons
// held right now, and a listen-only feed of presses and releases, so a click shorter than the
// sampling interval is still seen. Events are handed over on the thread that started the feed.
class PointerInput
{
public:
    using EdgeHandler = std::function<void(MouseButton button, bool pressed)>;

    // The platform's implementation (chosen in ProjectFactories.cpp).
    static std::unique_ptr<PointerInput> create();

    virtual ~PointerInput() = default;

    // Held buttons as MouseButton bits (left, right, middle); 0 when the system cannot tell.
    virtual int heldButtons() = 0;
    // Where the pointer is, in Qt's logical coordinates as QCursor::pos() gives them.
    virtual QPoint position() = 0;
    // True when the feed runs (also when it already ran); the handler is kept until stop.
    virtual bool startButtonEvents(EdgeHandler handler) = 0;
    virtual void stopButtonEvents() = 0;
    virtual bool buttonEventsActive() const = 0;
    // Hands every event received so far to the handler at once.
    virtual void readPendingButtonEvents() = 0;
};

} // namespace MouseTrack
