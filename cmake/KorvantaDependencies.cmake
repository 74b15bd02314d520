# Every outside library the project links, found in one place.
find_package(Qt6 6.4 REQUIRED COMPONENTS
    Core Gui Widgets Qml Quick QuickControls2 Network Concurrent DBus OpenGL Test QuickTest)

find_package(PkgConfig REQUIRED)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
    libavformat libavcodec libavutil libswscale libswresample libavdevice)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET
    xcb xcb-shm xcb-xfixes xcb-damage xcb-composite xcb-xinput xcb-randr xcb-render xcb-image xcb-icccm xcb-ewmh)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(PULSE_SIMPLE REQUIRED IMPORTED_TARGET libpulse-simple)
# Screen-cast streams on a Wayland desktop (DMA-BUF pictures imported through EGL), and what
# PipeWire's sound server does not tell through its PulseAudio interface.
pkg_check_modules(PIPEWIRE REQUIRED IMPORTED_TARGET libpipewire-0.3)
pkg_check_modules(EGL_GLES REQUIRED IMPORTED_TARGET egl glesv2)
# The test rig's preload for the wlroots portal.
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(SOUNDTOUCH REQUIRED IMPORTED_TARGET soundtouch)
pkg_check_modules(XCB_SHAPE REQUIRED IMPORTED_TARGET xcb-shape)
# The desktop's cursor theme, for telling a screen-cast stream's cursor pictures.
pkg_check_modules(XCURSOR REQUIRED IMPORTED_TARGET xcursor)
find_package(Threads REQUIRED)
include(KorvantaWhisper)
find_package(Qt6 6.4 REQUIRED COMPONENTS LinguistTools)
# The record service between the recorder and its editors, with Qt's replica compiler (repc).
find_package(Qt6 6.4 REQUIRED COMPONENTS RemoteObjects)
