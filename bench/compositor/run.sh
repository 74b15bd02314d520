#!/usr/bin/env bash
# Builds and runs the compositor benchmark beside an ffmpeg filter graph on one X server (a
# fresh Xvfb unless DISPLAY already works).
#   bench/compositor/run.sh [--frames 600]
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
source "$KORVANTA_ROOT/scripts/test-services.sh"

build_dir=${KORVANTA_BUILD_DIR:-$KORVANTA_ROOT/build}
install_packages
configure_and_build "$build_dir"
trap stop_test_services EXIT
start_test_services
KORVANTA_SOURCE_DIR=$KORVANTA_ROOT "$build_dir/bin/bench_compositor" "$@"
