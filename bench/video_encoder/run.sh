#!/usr/bin/env bash
# Builds and runs the video-encoder benchmark beside the ffmpeg command line.
#   bench/video_encoder/run.sh
set -euo pipefail
source "$(dirname "$0")/../support/build.sh"
"$build_dir/bin/korvanta_bench_video_encoder" "$@"
