#!/usr/bin/env bash
# Builds and runs the preview benchmark on an X server and a sound server of its own (the
# compositor draws with OpenGL through Mesa when there is no GPU).
#   bench/preview/run.sh [--seconds 30] [--fps 60] [--cpu] [--load 8]
set -euo pipefail
source "$(dirname "$0")/../support/build.sh"
source "$KORVANTA_ROOT/scripts/test-services.sh"
unset DISPLAY PULSE_SERVER
trap stop_test_services EXIT
start_test_services
"$build_dir/bin/bench_preview" "$@"
