#!/usr/bin/env bash
# The recording benchmark beside ffmpeg, on fresh X and PulseAudio servers under a home of its
# own.
#   bench/recording/run.sh [--seconds 10]
set -euo pipefail
"$(dirname "$0")/../support/run-in-own-home.sh" bench_recording "$@"
