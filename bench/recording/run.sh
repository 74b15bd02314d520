#!/usr/bin/env bash
# Builds and runs the recording benchmark beside ffmpeg on one X and one PulseAudio server
# (fresh ones unless DISPLAY and PULSE_SERVER already work), then the A/V sync measure.
#   bench/recording/run.sh [--seconds 10]
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
source "$KORVANTA_ROOT/scripts/test-services.sh"

build_dir=${KORVANTA_BUILD_DIR:-$KORVANTA_ROOT/build}
install_packages
configure_and_build "$build_dir"
# Servers of its own, so no other session's windows or sounds get into either recording.
unset DISPLAY PULSE_SERVER
trap stop_test_services EXIT
start_test_services
# The recorder keeps its files and history under a home of its own for the run.
bench_home=$(mktemp -d "${TMPDIR:-/tmp}/korvanta-bench-home.XXXXXX")
trap 'stop_test_services; rm -rf "$bench_home"' EXIT
export HOME=$bench_home XDG_CONFIG_HOME=$bench_home/.config XDG_DATA_HOME=$bench_home/.local/share \
    XDG_CACHE_HOME=$bench_home/.cache
"$build_dir/bin/bench_recording" "$@"
# Then how picture and sound line up in a recording, and how evenly its frames lie.
"$build_dir/bin/bench_recording_sync"
