#!/usr/bin/env bash
# The recording benchmark beside ffmpeg, on fresh X and PulseAudio servers under a home of its
# own, then on the headless Wayland desktop beside GStreamer (--wayland: that alone).
#   bench/recording/run.sh [--seconds 10] [--wayland]
set -euo pipefail
"$(dirname "$0")/../support/run-in-own-home.sh" bench_recording "$@"
