#!/usr/bin/env bash
# Builds and runs the display-capture benchmark beside ffmpeg's x11grab on an X server of its
# own, whose CPU time both sides are charged with, then on the headless Wayland desktop through
# the portal beside GStreamer's pipewiresrc (--wayland: that alone).
#   bench/screen_capture/run.sh [--seconds 10] [--fps 60] [--wayland]
set -euo pipefail
source "$(dirname "$0")/../support/build.sh"
source "$KORVANTA_ROOT/scripts/test-services.sh"
unset DISPLAY
trap stop_test_services EXIT
start_test_services "$build_dir"

server_args=()
for pid in "${KORVANTA_STARTED_PIDS[@]}"; do
    if [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = "Xvfb" ]; then
        server_args=(--xserver-pid "$pid")
    fi
done
"$build_dir/bin/bench_screen_capture" "${server_args[@]}" "$@"
