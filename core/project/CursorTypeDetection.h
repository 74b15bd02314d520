#pragma once

// The cursor shape under the pointer as a cursor-type code (MouseTrackCodes.h), and the
// permission the platform asks for before a program may look at other programs' elements.
namespace MouseTrack {

// buttonPressed turns an open hand into a closed one, and a missing cursor into a closed
// hand too.
int detectCursorType(bool buttonPressed);
bool hasAccessibilityPermission();
// Asks the user at most once per process; true when the permission is granted.
bool requestAccessibilityPermissionIfNeeded();

} // namespace MouseTrack
