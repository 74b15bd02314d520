#!/usr/bin/env bash
# Builds and runs the subtitle sound mixing benchmark beside ffmpeg's amix.
#   bench/subtitle_mix/run.sh [--seconds 600]
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"

build_dir=${KORVANTA_BUILD_DIR:-$KORVANTA_ROOT/build}
install_packages
configure_and_build "$build_dir"
"$build_dir/bin/korvanta_bench_subtitle_mix" "$@"
