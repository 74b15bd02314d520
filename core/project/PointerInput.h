#pragma once

#include "project/MouseTrackCodes.h"

#include <QPoint>
#include <QString>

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

    // One sample of the tracker: from its start to its end, position, buttons and cursor
    // come from one look at the pointer (on this thread only).
    class Sample
    {
    public:
        explicit Sample(PointerInput& input) : m_input(input) { m_input.beginSample(); }
        ~Sample() { m_input.endSample(); }
        Sample(const Sample&) = delete;
        Sample& operator=(const Sample&) = delete;

    private:
        PointerInput& m_input;
    };

    // The platform's implementation (chosen in ProjectFactories.cpp).
    static std::unique_ptr<PointerInput> create();

    virtual ~PointerInput() = default;

    // Held buttons as MouseButton bits (left, right, middle); 0 when the system cannot tell.
    virtual int heldButtons() = 0;
    // Where the pointer is, in Qt's logical coordinates as QCursor::pos() gives them.
    virtual QPoint position() = 0;
    // The cursor-type code of the cursor shown now; buttonPressed as detectCursorType takes it.
    virtual int cursorType(bool buttonPressed) = 0;
    // False only when the system says the cursor is hidden or off the recorded area.
    virtual bool cursorVisible() = 0;
    // True when the feed runs (also when it already ran); the handler is kept until stop.
    virtual bool startButtonEvents(EdgeHandler handler) = 0;
    virtual void stopButtonEvents() = 0;
    virtual bool buttonEventsActive() const = 0;
    // Hands every event received so far to the handler at once.
    virtual void readPendingButtonEvents() = 0;
    virtual void beginSample() = 0;
    virtual void endSample() = 0;
    // What begins the tracker's log lines about this input, "[Mouse][X11]".
    virtual QString logTag() const = 0;
    // The log line's text when the permission to read the cursor or the clicks is missing.
    virtual QString missingPermissionText() const = 0;
};

} // namespace MouseTrack
