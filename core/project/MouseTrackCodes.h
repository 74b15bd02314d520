#pragma once

#include <QString>
#include <QtGlobal>

// The codes a track point carries, shared by the tracker, the track files and the cursor
// renderer, and their names in the JSON form.
namespace MouseTrack {

enum OutputFormat : int {
    OutputFormat_Binary = 0, // ".mtrack"
    OutputFormat_Json = 1,   // ".mtrack.json"
};

enum MouseEventType : qint8 {
    MouseEvent_Move = 0,
    MouseEvent_Down = 1,
    MouseEvent_Up = 2,
    MouseEvent_Wheel = 3,
    MouseEvent_Enter = 4,
    MouseEvent_Leave = 5,
    MouseEvent_DoubleClick = 6,
};

// One bit per button.
enum MouseButton : qint8 {
    MouseButton_None = 0,
    MouseButton_Left = 1,
    MouseButton_Right = 2,
    MouseButton_Middle = 4,
    MouseButton_X1 = 8,
    MouseButton_X2 = 16,
};

enum CursorType : qint8 {
    CursorType_Custom = -1,
    CursorType_Arrow = 0,
    CursorType_Hand = 1,
    CursorType_IBeam = 2,
    CursorType_Wait = 3,
    CursorType_Cross = 4,
    CursorType_SizeNS = 5,
    CursorType_SizeWE = 6,
    CursorType_SizeNWSE = 7,
    CursorType_SizeNESW = 8,
    CursorType_SizeAll = 9,
    CursorType_No = 10,
    CursorType_Help = 11,
    CursorType_Progress = 12,
    CursorType_UpArrow = 13,
    CursorType_OpenHand = 14,
    CursorType_ClosedHand = 15,
};

// Names of the JSON form. A code without a name gives the fallback the format asks for
// ("arrow", "move", "none"); a name without a code gives 0.
QString cursorTypeName(int code);
qint8 cursorTypeFromName(const QString& name);
QString eventTypeName(int code);
qint8 eventTypeFromName(const QString& name);
QString buttonName(int code);
qint8 buttonFromName(const QString& name);

} // namespace MouseTrack
