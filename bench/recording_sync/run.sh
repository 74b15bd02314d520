#!/usr/bin/env bash
# How picture and sound line up in recordings of every sound source, and whether sound playing
# from before the start is there from the first frame, on fresh X and sound servers under a home
# of its own (PipeWire's server with KORVANTA_TEST_SOUND_SERVER=pipewire).
#   bench/recording_sync/run.sh [--bursts 12] [--runs 1]
set -euo pipefail
"$(dirname "$0")/../support/run-in-own-home.sh" bench_recording_sync "$@"
