#!/usr/bin/env bash
# Builds and runs the compositor benchmark beside an ffmpeg filter graph doing the same on one X server (a
# fresh Xvfb unless DISPLAY already works).
#   bench/compositor/run.sh [--frames 600]
set -euo pipefail
source "$(dirname "$0")/../support/build.sh"
source "$KORVANTA_ROOT/scripts/test-services.sh"
trap stop_test_services EXIT
start_test_services
KORVANTA_SOURCE_DIR=$KORVANTA_ROOT "$build_dir/bin/bench_compositor" "$@"
