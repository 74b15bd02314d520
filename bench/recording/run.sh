#!/usr/bin/env bash
# The recording benchmark beside ffmpeg, then the A/V sync measure, each on fresh X and
# PulseAudio servers under a home of its own.
#   bench/recording/run.sh [--seconds 10]
set -euo pipefail
"$(dirname "$0")/../support/run-in-own-home.sh" bench_recording "$@"
# Then how picture and sound line up in a recording, and how evenly its frames lie.
"$(dirname "$0")/../support/run-in-own-home.sh" bench_recording_sync
