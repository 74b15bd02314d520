#pragma once

// The kind of desktop session the program runs in. It decides, once at start, which back-ends
// capture the screen, follow the pointer and answer for permissions; the program's own windows
// run through X11 in both (Xwayland on a Wayland desktop).
enum class SessionType {
    X11,
    Wayland,
};

// Read once from the environment the program was started with: a Wayland session names its
// display (WAYLAND_DISPLAY) or says so (XDG_SESSION_TYPE=wayland).
SessionType currentSessionType();
