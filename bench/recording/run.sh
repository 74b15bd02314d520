#!/usr/bin/env bash
# Builds and runs the recording benchmark beside ffmpeg on one X and one PulseAudio server of
# its own; the recorder keeps its files and history under a home of its own for the run.
#   bench/recording/run.sh [--seconds 10]
set -euo pipefail
exec "$(dirname "$0")/../support/run-in-own-home.sh" bench_recording "$@"
