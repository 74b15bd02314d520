#pragma once

#include "project/MouseTrackCodes.h"

#include <QMetaType>
#include <QPoint>
#include <QRect>

namespace MouseTrack {

// One sample of the pointer, as the tracker announces it.
struct MouseState
{
    QPoint globalPos;             // logical position × the ratio of the screen under it
    QPoint localPos;              // physical pixels from the screen's top-left corner
    int screenIndex = -1;         // position in the screen list, -1 on no screen
    QRect screenRect;             // the screen in physical pixels; null on no screen
    qint8 cursorType = CursorType_Arrow;
    MouseEventType eventType = MouseEvent_Move;
    MouseButton button = MouseButton_None; // the button of a down or up event
    qint16 wheel = 0;
    bool visible = true;
    bool pressed = false;         // any button held
    qint64 timestampMs = 0;       // tracker clock, pauses left out
};

} // namespace MouseTrack

Q_DECLARE_METATYPE(MouseTrack::MouseState)
