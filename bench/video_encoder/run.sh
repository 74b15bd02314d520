#!/usr/bin/env bash
# Builds and runs the video-encoder benchmark beside the ffmpeg command line.
#   bench/video_encoder/run.sh
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"

build_dir=${KORVANTA_BUILD_DIR:-$KORVANTA_ROOT/build}
install_packages
configure_and_build "$build_dir"
"$build_dir/bin/korvanta_bench_video_encoder" "$@"
