#!/usr/bin/env bash
# Builds and runs the timeline benchmark on an X server of its own, on Qt Quick's software
# renderer.
#   bench/timeline/run.sh [--seconds 10]
set -euo pipefail
source "$(dirname "$0")/../support/build.sh"
source "$KORVANTA_ROOT/scripts/test-services.sh"
unset DISPLAY PULSE_SERVER
trap stop_test_services EXIT
start_test_services
QT_QUICK_BACKEND=software "$build_dir/bin/bench_timeline" "$@"
